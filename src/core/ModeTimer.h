#pragma once

#include <QTimer>

namespace vantrel {

// A timer that is off, fires once, or fires every period; switching it to Single or Multiple
// starts its countdown.
class ModeTimer : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Off,
        Single,
        Multiple
    };

    explicit ModeTimer(int period, QObject *parent = nullptr, Qt::TimerType type = Qt::CoarseTimer);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    int period() const { return m_timer.interval(); }
    // A running countdown restarts with the new period; the mode stays.
    void setPeriod(int milliseconds);

signals:
    void action();

private:
    void fire();

    QTimer m_timer;
    Mode m_mode = Mode::Off;
};

} // namespace vantrel
