#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QStringList>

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
    };

    void message(const QString &text, Icon icon, QWidget *) override { shown.append({text, icon, false}); }

    bool confirm(const QString &text, QWidget *) override
    {
        shown.append({text, Icon::Caution, true});
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out.append(s.text);
        return out;
    }

    QList<Shown> shown;
    QList<bool> answers; // for confirm(), in order; Cancel when none is left
};

} // namespace vantrel::test
