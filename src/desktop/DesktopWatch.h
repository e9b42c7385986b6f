#pragma once

#include "core/FlashGate.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

namespace vantrel {

class BusIdle;
class InhibitorBus;
class LoginSession;
class ScreenSaverBus;
class WaylandDesktop;
class X11Desktop;

// Everything the desktop tells that decides whether a picture may be flashed, gathered into one
// DesktopState from its sources: the X server, the screen savers and the inhibitors on the session
// bus, and logind on the system bus. It also holds the global pause key.
class DesktopWatch : public QObject
{
    Q_OBJECT
public:
    explicit DesktopWatch(QObject *parent = nullptr);
    ~DesktopWatch() override;

    // Before anything touches the session bus: where none is given, none is launched.
    static void noBusAutolaunch();

    // Asks the X server now; the buses' part is their last word. A few round trips to the X server.
    DesktopState current();

    // What has come from the X server since it was last read is handled now: a lock among it is told
    // before this returns.
    void catchUp();

    bool setPauseKey(const QKeySequence &key);

    // Where the monitors are now, global device pixels, the main one first; without it, Qt's screens.
    void setMonitors(std::function<QList<QRect>()> monitors);

    // Sources that tell idleness only against a timeout are given the idle rule's; 0: none.
    void setIdleMinutes(int minutes);

    // Which source answers each question, or "not available here": for --status and bug reports.
    struct Sources
    {
        QString lock, screenSaver, idle, fullScreen, keptAwake;
    };
    Sources sources() const;

signals:
    // A lock or a screen saver has come: a picture on the screen must go at once.
    void lockStarted();
    void pauseKeyPressed();

private:
    QList<QRect> monitors() const;

    std::function<QList<QRect>()> m_monitors; // before the X11 watch, which asks it
    std::unique_ptr<X11Desktop> m_x11;
    std::unique_ptr<WaylandDesktop> m_wayland;
    std::unique_ptr<BusIdle> m_busIdle;
    std::unique_ptr<ScreenSaverBus> m_savers;
    std::unique_ptr<InhibitorBus> m_inhibitors;
    std::unique_ptr<LoginSession> m_login;
};

} // namespace vantrel
