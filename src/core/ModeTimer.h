#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace vantrel {

// A timer that is off, fires once, or fires every period; switching it to Single or Multiple
// starts its countdown.
//
// A precise ModeTimer fires within a fraction of a millisecond of its deadline. Qt's event loop
// wakes in whole milliseconds and often one late, which a flash of a few milliseconds would show,
// so the wait is armed a little early and its last stretch slept precisely.
class ModeTimer : public QObject
{
    Q_OBJECT
public:
    explicit ModeTimer(int period, QObject *parent = nullptr, Qt::TimerType type = Qt::CoarseTimer);

    enum class Mode
    {
        Off,
        Single,
        Multiple
    };

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Starts the countdown as if it had begun `alreadyNs` ago, so that it ends one period after an
    // event that has just happened rather than after the moment this is called.
    void startBackdated(Mode mode, qint64 alreadyNs);

    // One countdown of `ns`, whatever the period; for a precise timer, exact to the microsecond.
    void startIn(qint64 ns);

    int period() const { return m_period; }
    // Until the next deadline of a precise timer; -1 when it is off.
    qint64 nsecsLeft() const;
    // A running countdown restarts with the new period; the mode stays.
    void setPeriod(int milliseconds);
    // Each countdown of a precise repeating timer lasts what `draw` makes of the period, drawn anew for each;
    // the period itself stays what was set. Without one, every countdown is the period.
    void setIntervalDraw(std::function<int(int period)> draw) { m_draw = std::move(draw); }

    // A precise timer tells `aboutToFire` this long before each deadline, for work that should be
    // done by then; the event loop runs between that and the action.
    void setForewarning(qint64 ns) { m_forewarnNs = std::max<qint64>(ns, 0); }

signals:
    void aboutToFire();
    void action();

private:
    void arm();
    void fire();
    qint64 countdownNs();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_deadlineNs = 0; // on m_clock
    int m_period = 0;
    bool m_precise = false;
    qint64 m_forewarnNs = 0;
    bool m_forewarned = false; // for the deadline now set
    Mode m_mode = Mode::Off;
    std::function<int(int)> m_draw;
};

} // namespace vantrel
