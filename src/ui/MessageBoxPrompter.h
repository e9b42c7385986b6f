#pragma once

#include "core/Prompter.h"

class QMessageBox;

namespace vantrel {

// The real thing: Qt message boxes and dialogs.
class MessageBoxPrompter : public Prompter
{
public:
    void message(const QString &text, Icon icon = Icon::Note, QWidget *parent = nullptr) override;
    void notice(const QString &text, Icon icon = Icon::Caution) override;
    bool confirm(const QString &text, QWidget *parent = nullptr) override;
    int ask(const Question &question, QWidget *parent = nullptr) override;
    bool choosePrinter(QPrinter &printer, QWidget *parent = nullptr) override;
    void beep() override;

    // The box `ask` shows, not yet shown: every text in it plain, never markup.
    static QMessageBox *makeBox(const Question &question, QWidget *parent);
};

// Hands `url` to the desktop, or, when that turns out not to work, tells the user the address to copy.
void openOrTell(Prompter &prompter, const QUrl &url, QWidget *parent = nullptr);

} // namespace vantrel
