#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace vantrel {

class Prompter;

// "Self Test": the running version and the button that starts an update check.
class SelfTest : public QDialog
{
    Q_OBJECT
public:
    SelfTest(const QUrl &updateServer, Prompter &prompter, QWidget *parent = nullptr);

    QLabel *StaticText2() const { return m_version; }
    QPushButton *PushButton1() const { return m_check; }

    // Shows the update window modally; this window closes as soon as that one opens.
    void PushButton1_Action();

private:
    QUrl m_server;
    Prompter &m_prompter;
    QLabel *m_version = nullptr;
    QPushButton *m_check = nullptr;
};

} // namespace vantrel
