#include "DesktopWatch.h"

#include "BusIdle.h"
#include "InhibitorBus.h"
#include "LoginSession.h"
#include "ScreenSaverBus.h"
#include "platform/WaylandDesktop.h"
#include "platform/X11Desktop.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

QString orNotHere(const QStringList &sources)
{
    return sources.isEmpty() ? QStringLiteral("not available here") : sources.join(QStringLiteral("; "));
}

} // namespace

void DesktopWatch::noBusAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The session's bus where the login gives one without saying so; else none at all, since the bus
    // library would launch one of its own on the display, which outlives us.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QByteArray bus = QFile::encodeName(QDir(runtime).filePath(QStringLiteral("bus")));
    struct stat st = {};
    if (!runtime.isEmpty() && ::stat(bus.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == ::getuid()) {
        // A bus address escapes every byte but these.
        QByteArray address("unix:path=");
        for (const char c : bus) {
            if (QByteArrayLiteral("-_/.\\*").contains(c) || (c >= '0' && c <= '9') ||
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                address += c;
            else
                address += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
}

DesktopWatch::DesktopWatch(QObject *parent)
    : QObject(parent), m_x11(std::make_unique<X11Desktop>([this] { return monitors(); })),
      m_wayland(std::make_unique<WaylandDesktop>()),
      m_busIdle(std::make_unique<BusIdle>(QDBusConnection::sessionBus())),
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
    // Idleness from the first source that tells it.
    for (const qint64 ms : {m_wayland->idleMs(), m_busIdle->idleMs(), m_login->idleMs()})
        if (d.idleMs < 0)
            d.idleMs = ms;
    // X11 sees only X11 windows; a Wayland session's own are seen through its toplevel list, which
    // does not tell where they are: every monitor counts as theirs.
    if (m_wayland->fullScreenActive()) {
        d.fullScreenActive = true;
        d.fullScreenWindow = QRect();
    }
    // Not announced, or not by every desktop: asked now, for the next question.
    m_login->refresh();
    m_busIdle->refresh();
    m_inhibitors->refresh();
    m_savers->refresh();
    return d;
}

void DesktopWatch::catchUp()
{
    m_x11->catchUp();
    // No signal of the Wayland part is connected here; this only brings its window list and idle
    // state up to date.
    m_wayland->catchUp();
}

bool DesktopWatch::setPauseKey(const QKeySequence &key)
{
    return m_x11->setPauseKey(key);
}

void DesktopWatch::setMonitors(std::function<QList<QRect>()> monitors)
{
    m_monitors = std::move(monitors);
}

QList<QRect> DesktopWatch::monitors() const
{
    if (m_monitors)
        return m_monitors();
    QList<QRect> all;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const QRect device(g.topLeft(), g.size() * s->devicePixelRatio());
        if (s == QGuiApplication::primaryScreen())
            all.prepend(device);
        else
            all.append(device);
    }
    return all;
}

void DesktopWatch::setIdleMinutes(int minutes)
{
    // Widened before the multiplication, since int would overflow: 35792 minutes are 2,147,520,000
    // ms, just past its maximum of 2,147,483,647.
    m_wayland->setIdleTimeout(qint64(minutes) * 60 * 1000);
}

DesktopWatch::Sources DesktopWatch::sources() const
{
    Sources s;
    const bool x11 = m_x11->available();
    const bool xwayland = m_x11->isXWayland();
    QStringList lock, saver, idle, full, awake;
    if (m_login->present()) {
        lock << QStringLiteral("logind LockedHint (system bus)");
        awake << QStringLiteral("logind BlockInhibited (system bus)");
    }
    if (x11 && !xwayland)
        lock << QStringLiteral("X11: a locker's window over the screen, or one that holds the keyboard");
    if (m_wayland->available())
        lock << QStringLiteral("Wayland: the compositor's locker hides every window, pictures included");
    for (const QString &service : m_savers->present())
        saver << service + QStringLiteral(" (session bus)");
    if (m_x11->hasIdleTime()) {
        saver << QStringLiteral("X11 screen saver (MIT-SCREEN-SAVER)");
        idle << QStringLiteral("X11 MIT-SCREEN-SAVER");
    }
    if (!m_wayland->idleSource().isEmpty())
        idle << m_wayland->idleSource() + QStringLiteral(" (Wayland)");
    if (!m_busIdle->source().isEmpty())
        idle << m_busIdle->source() + QStringLiteral(" (session bus)");
    if (m_login->idleMs() >= 0)
        idle << QStringLiteral("logind IdleHint (system bus)");
    if (x11)
        full << (xwayland ? QStringLiteral("X11 _NET_ACTIVE_WINDOW (XWayland: X11 windows only)")
                          : QStringLiteral("X11 _NET_ACTIVE_WINDOW and the focused window's size"));
    if (m_wayland->hasToplevels())
        full << QStringLiteral("zwlr_foreign_toplevel_manager_v1 (Wayland)");
    else if (m_wayland->available())
        full << QStringLiteral(
            "not available here for Wayland windows (programs keeping the screen awake are "
            "heard instead)");
    for (const QString &service : m_inhibitors->present())
        awake << service + QStringLiteral(" (session bus)");
    // The X server tells no other program of it.
    const QString unheard =
        x11 && !xwayland
            ? QStringLiteral(" (a program that only suspends the X11 screen saver, such as a video "
                             "player in a window, cannot be heard)")
            : QString();
    s.lock = orNotHere(lock);
    s.screenSaver = orNotHere(saver);
    // Only the first that answers is used.
    s.idle = idle.isEmpty() ? QStringLiteral("not available here") : idle.first();
    s.fullScreen = orNotHere(full);
    s.keptAwake = orNotHere(awake) + unheard;
    return s;
}

} // namespace vantrel
