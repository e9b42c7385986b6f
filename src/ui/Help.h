#pragma once

#include <QMainWindow>

class QPlainTextEdit;
class QPrinter;

namespace vantrel {

class AppControl;
class Prompter;

// The help window: the user guide, read-only. Flashing pauses while it is open.
class Help : public QMainWindow
{
    Q_OBJECT
public:
    explicit Help(AppControl &control, QWidget *parent = nullptr);

    QPlainTextEdit *TextArea1() const { return m_text; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Event_Close();

    AppControl &m_control;
    QPlainTextEdit *m_text = nullptr;
};

// The short time, ", ", the short date with the whole year, in the person's own formats.
QString printTimeStamp();

// Prints `text` on 540 x 720 point pages: Courier 10 bold in a 492 x 672 block at (36, 36), and on
// every page "page N" at x 40 and `timeStamp` at x 100, Arial 10, baseline 720. Returns the pages.
int printText(QPrinter &printer, const QString &text, const QString &timeStamp);

// Asks for a printer, prints the help window's text when one is chosen, and closes the window either way.
void PrintHelpText(Help &help, Prompter &prompter);

} // namespace vantrel
