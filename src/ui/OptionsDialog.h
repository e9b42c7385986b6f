#pragma once

#include "core/Options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QSpinBox;
class QTimeEdit;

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
    QComboBox *Monitors() const { return m_monitors; }
    QComboBox *Placement() const { return m_placement; }
    QSpinBox *PeriodVariation() const { return m_variation; }
    QCheckBox *OnlyBetween() const { return m_onlyBetween; }
    QTimeEdit *ActiveFrom() const { return m_from; }
    QTimeEdit *ActiveTo() const { return m_to; }
    // Monday first.
    QCheckBox *ActiveDay(int day) const { return m_days.at(day); }
    // Shown when no weekday is chosen.
    QLabel *DaysProblem() const { return m_daysProblem; }
    QComboBox *FlashContentChoice() const { return m_content; }
    // The first item: the desktop's sans-serif.
    QComboBox *PhraseFont() const { return m_font; }
    QSpinBox *PhraseSize() const { return m_size; }
    QCheckBox *PhraseBold() const { return m_bold; }
    // Editable: a colour as #rrggbb.
    QComboBox *PhraseColour() const { return m_fill; }
    QComboBox *PhraseOutline() const { return m_outline; }
    // Shown when a colour typed is not one.
    QLabel *ColourProblem() const { return m_colourProblem; }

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
    QComboBox *m_monitors = nullptr;
    QComboBox *m_placement = nullptr;
    QSpinBox *m_variation = nullptr;
    QCheckBox *m_onlyBetween = nullptr;
    QTimeEdit *m_from = nullptr;
    QTimeEdit *m_to = nullptr;
    QList<QCheckBox *> m_days;
    QLabel *m_daysProblem = nullptr;
    QComboBox *m_content = nullptr;
    QComboBox *m_font = nullptr;
    QSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_fill = nullptr;
    QComboBox *m_outline = nullptr;
    QLabel *m_colourProblem = nullptr;
    void addFlashGroup(QLayout *layout, const Options &options);
    void addWordsGroup(QLayout *layout, const Options &options);
    QComboBox *colourChoice(const QColor &colour);
    bool showColourProblem();
    int chosenDays() const;
    QString typedKey() const;
    bool showKeyProblem();
};

} // namespace vantrel
