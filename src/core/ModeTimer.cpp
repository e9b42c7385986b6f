/*
 * Runs countdowns on one QTimer, measured against a monotonic clock when precise. A precise timer
 * is always single-shot: arm() sets the next wake-up from the deadline, and fire() either gives
 * the forewarning and arms again, or sleeps out the remainder and emits the action. A coarse timer
 * leaves repetition to QTimer.
 */
#include "ModeTimer.h"

#include <algorithm>
#include <ctime>

namespace vantrel {

namespace {

// How early a precise countdown's event-loop timer is armed; the rest is slept.
constexpr qint64 kLeadNs = 2'000'000;

} // namespace

ModeTimer::ModeTimer(int period, QObject *parent, Qt::TimerType type)
    : QObject(parent), m_period(period), m_precise(type == Qt::PreciseTimer)
{
    m_timer.setTimerType(type);
    m_timer.setSingleShot(m_precise);
    m_timer.setInterval(period);
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, &ModeTimer::fire);
}

void ModeTimer::setMode(Mode mode)
{
    // Asking again for the running mode leaves its countdown alone instead of restarting it.
    if (mode == m_mode && m_timer.isActive())
        return;
    startBackdated(mode, 0);
}

void ModeTimer::startBackdated(Mode mode, qint64 alreadyNs)
{
    m_mode = mode;
    if (mode == Mode::Off) {
        m_timer.stop();
        return;
    }
    m_deadlineNs = m_clock.nsecsElapsed() - std::max<qint64>(alreadyNs, 0) + countdownNs();
    m_forewarned = false;
    arm();
}

qint64 ModeTimer::countdownNs()
{
    const int ms = m_draw && m_mode == Mode::Multiple ? m_draw(m_period) : m_period;
    return qint64(ms) * 1'000'000;
}

void ModeTimer::startIn(qint64 ns)
{
    m_mode = Mode::Single;
    m_deadlineNs = m_clock.nsecsElapsed() + std::max<qint64>(ns, 0);
    m_forewarned = false;
    if (m_precise) {
        arm();
        return;
    }
    m_timer.setSingleShot(true);
    // Rounded up to whole milliseconds so that it is not asked to end early: 1,500,000 ns becomes
    // 2 ms.
    m_timer.start(int((std::max<qint64>(ns, 0) + 999'999) / 1'000'000));
}

qint64 ModeTimer::nsecsLeft() const
{
    if (m_mode == Mode::Off || !m_timer.isActive())
        return -1;
    return std::max<qint64>(m_deadlineNs - m_clock.nsecsElapsed(), 0);
}

void ModeTimer::setPeriod(int milliseconds)
{
    const bool running = m_timer.isActive();
    m_period = milliseconds;
    if (!m_precise) {
        m_timer.setInterval(milliseconds); // QTimer restarts a running countdown itself
        return;
    }
    if (running) {
        m_deadlineNs = m_clock.nsecsElapsed() + countdownNs();
        m_forewarned = false;
        arm();
    }
}

void ModeTimer::arm()
{
    if (!m_precise) {
        m_timer.setSingleShot(m_mode == Mode::Single);
        m_timer.setInterval(m_period);
        m_timer.start();
        return;
    }
    const qint64 left = m_deadlineNs - m_clock.nsecsElapsed();
    // With too little time left for a forewarning, none is given.
    if (!m_forewarned && (m_forewarnNs == 0 || left < m_forewarnNs / 2))
        m_forewarned = true;
    // The division below drops the fraction, which fire() sleeps off: with 10.7 ms left and no
    // forewarning due, the timer gets 8 ms.
    const qint64 wake = left - (m_forewarned ? kLeadNs : m_forewarnNs);
    m_timer.start(int(std::max<qint64>(wake, 0) / 1'000'000));
}

void ModeTimer::fire()
{
    if (m_precise && !m_forewarned) {
        m_forewarned = true;
        emit aboutToFire();
        // A slot may have switched the timer off or started a new countdown; arming again would
        // undo that.
        if (m_mode != Mode::Off && !m_timer.isActive())
            arm();
        return;
    }
    if (m_precise) {
        const qint64 left = m_deadlineNs - m_clock.nsecsElapsed();
        if (left > 0) {
            const timespec wait{time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
            nanosleep(&wait, nullptr);
        }
    }
    if (m_mode == Mode::Single) {
        m_mode = Mode::Off;
    } else if (m_precise && m_mode == Mode::Multiple) {
        // The next deadline follows from this one, so lateness does not pile up.
        m_deadlineNs = std::max(m_deadlineNs + countdownNs(), m_clock.nsecsElapsed());
        // A deadline missed by more than a whole countdown has been moved up to now, so missed
        // periods are not made up one by one.
        m_forewarned = false;
        arm();
    }
    // Emitted last, once the mode and next countdown are settled, so that a slot can stop or
    // restart the timer and have its change stand.
    emit action();
}

} // namespace vantrel
