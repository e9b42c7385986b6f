#pragma once

#include "core/FlashGate.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

// The X keysym of a Qt key, for the keys a pause shortcut sensibly uses; 0 for any other.
uint32_t keysymOf(int qtKey);

// The X server's view of the desktop, on a connection of its own so that the events it needs never
// reach Qt: its screen saver and idle time (MIT-SCREEN-SAVER), a locker's window over the screen or
// a locker that only grabs the keyboard, the full-screen program with the focus, and the global
// pause key.
class X11Desktop : public QObject
{
    Q_OBJECT
public:
    // `monitors`: every monitor now, global device pixels, the main one first, as the overlay maps
    // them (handed in: the overlay is above this library).
    using Monitors = std::function<QList<QRect>()>;
    explicit X11Desktop(Monitors monitors, QObject *parent = nullptr);
    ~X11Desktop() override;

    // Whether an X server answers.
    bool available() const { return bool(m_x); }
    // Whether the server has the screen saver extension, which tells the idle time.
    bool hasIdleTime() const;
    // Whether the server is XWayland: it sees the X11 windows of a Wayland session only.
    bool isXWayland() const;

    // Asks the X server now, in a few round trips: what it tells goes into `d`.
    void read(DesktopState &d);

    // Handles the events that have come, now rather than when the event loop gets to them.
    void catchUp();

    // Grabs `key` on the whole screen, replacing the last one; an empty sequence grabs nothing. False
    // when the key cannot be grabbed (another program holds it, or no key makes it).
    bool setPauseKey(const QKeySequence &key);

signals:
    // A locker's window came over the screen, or the X server's screen saver started.
    void lockStarted();
    void pauseKeyPressed();

private:
    struct X;
    void readEvents();
    // True when one of the events was a lock.
    bool handleQueued();
    bool handle(const void *event);

    Monitors m_monitors;
    std::unique_ptr<X> m_x;
};

} // namespace vantrel
