#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Handed through, never used here: the core library links no widgets and no printing.
class QPrinter;
class QWidget;

namespace vantrel {

// Everything that waits for a person, or hands something to the desktop, goes through here, so tests
// can answer and see what was asked. The boxes themselves are ui/MessageBoxPrompter's.
class Prompter
{
public:
    enum class Icon
    {
        Note,
        Caution,
        Stop,
        Question
    };

    // A modal dialog with several buttons; what is shown is always plain text.
    struct Question
    {
        Icon icon = Icon::Question;
        QString title;
        QString text;
        QString explanation; // the smaller text under the message
        QStringList buttons; // captions, in order
        int defaultButton = 0;
        int cancelButton = -1; // the one Escape presses, or none
    };

    virtual ~Prompter() = default;

    // A modal message with one OK button.
    virtual void message(const QString &text, Icon icon = Icon::Note, QWidget *parent = nullptr) = 0;

    // A message with one OK button that waits for nobody and takes the keyboard from nobody: for
    // what comes up while the person works in another program. Plain text, centred on the screen.
    virtual void notice(const QString &text, Icon icon = Icon::Caution) = 0;

    // OK and Cancel with a caution icon, Cancel the default. True for OK.
    virtual bool confirm(const QString &text, QWidget *parent = nullptr) = 0;

    // The index of the button chosen.
    virtual int ask(const Question &question, QWidget *parent = nullptr) = 0;

    // The print dialog: false when the person cancels.
    virtual bool choosePrinter(QPrinter &printer, QWidget *parent = nullptr) = 0;

    // Hands an address to the desktop: a web page to the browser, mailto: to the mail program. Returns
    // at once; `done` hears later whether it was opened: false when no opener could be started, or
    // the opener ended with a failure (xdg-open finding no program for the address, say).
    // An opener still running after `openerVerdictMs` has handed the address on (xdg-open that runs
    // the browser itself ends only with it).
    virtual void openUrl(const QUrl &url, std::function<void(bool opened)> done);
    int openerVerdictMs = 3000;

    virtual void beep() = 0;
};

// An http or https address with a host: the only kind handed to the browser.
bool isWebAddress(const QUrl &url);

} // namespace vantrel
