#include "ModeTimer.h"

namespace vantrel {

ModeTimer::ModeTimer(int period, QObject *parent, Qt::TimerType type) : QObject(parent)
{
    m_timer.setTimerType(type);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &ModeTimer::fire);
}

void ModeTimer::setMode(Mode mode)
{
    if (mode == m_mode && m_timer.isActive())
        return;
    m_mode = mode;
    if (mode == Mode::Off) {
        m_timer.stop();
        return;
    }
    m_timer.setSingleShot(mode == Mode::Single);
    m_timer.start();
}

void ModeTimer::setPeriod(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

void ModeTimer::fire()
{
    if (m_mode == Mode::Single)
        m_mode = Mode::Off;
    emit action();
}

} // namespace vantrel
