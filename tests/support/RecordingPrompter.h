#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QPrinter>
#include <QStringList>
#include <QUrl>

namespace vantrel::test {

// Answers every question the program would put to a person and keeps what was shown.
class RecordingPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;
        Icon icon;
        bool question;
        bool notice = false; // shown without waiting or taking the focus
        QWidget *parent = nullptr;
    };

    void message(const QString &text, Icon icon, QWidget *parent) override
    {
        shown.append({text, icon, false, false, parent});
    }

    void notice(const QString &text, Icon icon) override { shown.append({text, icon, false, true}); }

    bool confirm(const QString &text, QWidget *) override
    {
        shown.append({text, Icon::Caution, true});
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    int ask(const Question &question, QWidget *) override
    {
        asked.append(question);
        return choices.isEmpty() ? question.cancelButton : choices.takeFirst();
    }

    // Prints into `pdf` when set, as if a PDF printer had been chosen; cancels otherwise.
    bool choosePrinter(QPrinter &printer, QWidget *) override
    {
        ++printDialogs;
        if (pdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }

    void openUrl(const QUrl &url, std::function<void(bool)> done) override
    {
        opened.append(url);
        done(browser);
    }
    bool browser = true; // whether the desktop can open addresses
    void beep() override { ++beeps; }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out.append(s.text);
        return out;
    }

    QList<Shown> shown;
    QList<bool> answers; // for confirm(), in order; Cancel when none is left
    QList<Question> asked;
    QList<int> choices; // for ask(), in order; its cancel button when none is left
    QList<QUrl> opened;
    QString pdf;
    int printDialogs = 0;
    int beeps = 0;
};

} // namespace vantrel::test
