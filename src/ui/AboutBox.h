#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vantrel {

class Prompter;

// "About...": name, version, credits, and the ways to reach the author and the web site.
class AboutBox : public QWidget
{
    Q_OBJECT
public:
    explicit AboutBox(Prompter &prompter, QWidget *parent = nullptr);

    QPushButton *PushButton1() const { return m_email; }
    QPushButton *PushButton2() const { return m_site; }
    QLabel *StaticText2() const { return m_credits; }
    QLabel *StaticText1() const { return m_name; }
    QLabel *StaticText4() const { return m_version; }

    void PushButton1_Action();
    void PushButton2_Action();

private:
    Prompter &m_prompter;
    QPushButton *m_email = nullptr;
    QPushButton *m_site = nullptr;
    QLabel *m_credits = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
};

} // namespace vantrel
