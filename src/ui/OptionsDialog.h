#pragma once

#include "core/Options.h"

#include <QDialog>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QSpinBox;

namespace vantrel {

// The program's own options: pausing while a full-screen program has the focus, stopping when nobody
// touches keyboard or mouse, and a key that pauses and resumes from anywhere.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // `startAtLogin`: whether the desktop starts Vantrel at login now.
    explicit OptionsDialog(const Options &options, bool startAtLogin = false, QWidget *parent = nullptr);

    // The options as the dialog shows them; lines of other keys pass through unchanged.
    Options options() const;

    bool startAtLogin() const;

    QCheckBox *StartAtLogin() const { return m_startAtLogin; }
    QCheckBox *PauseOnFullScreen() const { return m_pauseOnFullScreen; }
    QSpinBox *IdleMinutes() const { return m_idleMinutes; }
    QKeySequenceEdit *PauseKey() const { return m_pauseKey; }
    // Why the pause key typed cannot be one, shown under it; hidden when it can.
    QLabel *PauseKeyProblem() const { return m_keyProblem; }

    // OK keeps the dialog open while the pause key is one no program may lose.
    void accept() override;

protected:
    // Enter and Escape in the pause key's field act on the dialog, as everywhere else in it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Options m_original;
    QCheckBox *m_startAtLogin = nullptr;
    QCheckBox *m_pauseOnFullScreen = nullptr;
    QSpinBox *m_idleMinutes = nullptr;
    QKeySequenceEdit *m_pauseKey = nullptr;
    QLabel *m_keyProblem = nullptr;
    QString typedKey() const;
    bool showKeyProblem();
};

} // namespace vantrel
