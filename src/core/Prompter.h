#pragma once

#include <QString>

class QWidget;

namespace vantrel {

// Everything that waits for a person goes through here, so tests can answer and see what was asked.
class Prompter
{
public:
    enum class Icon
    {
        Note,
        Caution,
        Stop
    };

    virtual ~Prompter() = default;

    // A modal message with one OK button.
    virtual void message(const QString &text, Icon icon = Icon::Note, QWidget *parent = nullptr) = 0;

    // OK and Cancel with a caution icon, Cancel the default. True for OK.
    virtual bool confirm(const QString &text, QWidget *parent = nullptr) = 0;
};

// The real thing: Qt message boxes.
class MessageBoxPrompter : public Prompter
{
public:
    void message(const QString &text, Icon icon = Icon::Note, QWidget *parent = nullptr) override;
    bool confirm(const QString &text, QWidget *parent = nullptr) override;
};

} // namespace vantrel
