#include "DesktopWatch.h"

#include "InhibitorBus.h"
#include "LoginSession.h"
#include "ScreenSaverBus.h"
#include "X11Desktop.h"

namespace vantrel {

DesktopWatch::DesktopWatch(QObject *parent)
    : QObject(parent), m_x11(std::make_unique<X11Desktop>()),
      m_savers(std::make_unique<ScreenSaverBus>(QDBusConnection::sessionBus())),
      m_inhibitors(std::make_unique<InhibitorBus>(QDBusConnection::sessionBus())),
      m_login(std::make_unique<LoginSession>(QDBusConnection::systemBus()))
{
    connect(m_x11.get(), &X11Desktop::lockStarted, this, &DesktopWatch::lockStarted);
    connect(m_x11.get(), &X11Desktop::pauseKeyPressed, this, &DesktopWatch::pauseKeyPressed);
    connect(m_savers.get(), &ScreenSaverBus::started, this, &DesktopWatch::lockStarted);
    connect(m_login.get(), &LoginSession::lockStarted, this, &DesktopWatch::lockStarted);
}

DesktopWatch::~DesktopWatch() = default;

DesktopState DesktopWatch::current()
{
    DesktopState d;
    d.sessionLocked = m_login->locked();
    d.screenSaverActive = m_savers->active();
    d.keptAwake = m_inhibitors->held() || m_login->idleBlocked();
    m_x11->read(d);
    // Not announced by logind: asked now, for the next question.
    m_login->refresh();
    return d;
}

void DesktopWatch::catchUp()
{
    m_x11->catchUp();
}

bool DesktopWatch::setPauseKey(const QKeySequence &key)
{
    return m_x11->setPauseKey(key);
}

} // namespace vantrel
