#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace vantrel {

struct Options;

// What the desktop is doing, gathered just before a flash and whenever one of the sources speaks.
struct DesktopState
{
    bool sessionLocked = false;     // the login manager's LockedHint
    bool screenSaverActive = false; // a screen saver on the session bus, or the X server's own
    bool lockerOnTop = false;       // another program's window covers the screen above every window
    bool fullScreenActive = false;  // the window with the focus is full screen
    qint64 idleMs = -1;             // since the last key or mouse input; -1 when unknown
    bool keptAwake = false;         // a program keeps the screen awake (a presentation, a call, a film)
    QRect activeWindow{};           // the window with the focus, global device pixels; empty when unknown
};

enum class FlashVerdict
{
    Flash,
    Locked,
    ScreenSaver,
    Paused,
    OutsideHours,
    FullScreen,
    KeptAwake,
    Idle,
};

// May a picture be flashed now? The one place that decides it. A lock or a screen saver always wins;
// a full-screen program, a program keeping the screen awake and idleness only as the options say.
// `now` is read against the active hours.
FlashVerdict mayFlash(const DesktopState &desktop, bool paused, const Options &options, const QDateTime &now);

// For a log line or a test's message.
QString describe(FlashVerdict verdict);

} // namespace vantrel
