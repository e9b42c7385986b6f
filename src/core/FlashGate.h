#pragma once

#include "FlashChoices.h"

#include <QDateTime>
#include <QList>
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
    // Where the full-screen program with the focus is, global device pixels; empty when not known, and
    // then every monitor counts as its.
    QRect fullScreenWindow{};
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
// `now` is read against the active hours. `targets` are the monitors the flash goes to (global device
// pixels): a full-screen program holds back only a flash it would cover on every one of them, and
// every flash when none is given.
FlashVerdict mayFlash(const DesktopState &desktop, bool paused, const Options &options, const QDateTime &now,
                      const QList<QRect> &targets = {});

// Whether the full-screen program with the focus keeps flashes off `monitor`: its window covers most
// of it, or where it is is not known.
bool fullScreenOn(const DesktopState &desktop, const QRect &monitor);
// Which of `monitors` a flash keeps off for the full-screen program with the focus; none without one.
QList<bool> sparedMonitors(const DesktopState &desktop, const QList<MonitorInfo> &monitors);

// chooseMonitors with the `spared` monitors kept free of flashes. Every monitor at once, each in turn
// and at random go on among the others; the main monitor, the pointer's and the active window's stay
// the one the mode names, and the gate passes the flash while that one is spared. With every monitor
// spared, as chooseMonitors (and the gate passes the flash).
QList<int> chooseFreeMonitors(const QList<MonitorInfo> &monitors, const QList<bool> &spared, MonitorMode mode,
                              QPoint pointer, const QRect &activeWindow, int turn, QRandomGenerator &random);

// For a log line or a test's message.
QString describe(FlashVerdict verdict);

} // namespace vantrel
