/*
 * Decides whether a flash may happen at this moment, and names each verdict in words. The checks
 * run in a fixed order and the first that applies is returned, so the verdict gives only the
 * foremost of several reasons: a locked session that is also paused reads as Locked. Nothing is
 * stored; desktop state, options and time all come from the caller.
 */
#include "FlashGate.h"

#include "Options.h"

namespace vantrel {

FlashVerdict mayFlash(const DesktopState &desktop, bool paused, const Options &options, const QDateTime &now)
{
    if (desktop.sessionLocked || desktop.lockerOnTop)
        return FlashVerdict::Locked;
    if (desktop.screenSaverActive)
        return FlashVerdict::ScreenSaver;
    if (paused)
        return FlashVerdict::Paused;
    if (!options.activeHours.activeAt(now))
        return FlashVerdict::OutsideHours;
    if (options.pauseOnFullScreen && desktop.fullScreenActive)
        return FlashVerdict::FullScreen;
    if (options.pauseOnFullScreen && desktop.keptAwake)
        return FlashVerdict::KeptAwake;
    // Zero minutes switches this check off, and an unknown idle time of -1 never reaches the
    // limit. With 5 minutes, the verdict turns to Idle at exactly 300000 ms.
    if (options.idleMinutes > 0 && desktop.idleMs >= qint64(options.idleMinutes) * 60 * 1000)
        return FlashVerdict::Idle;
    return FlashVerdict::Flash;
}

QString describe(FlashVerdict verdict)
{
    switch (verdict) {
    case FlashVerdict::Flash:
        return QStringLiteral("flash");
    case FlashVerdict::Locked:
        return QStringLiteral("locked");
    case FlashVerdict::ScreenSaver:
        return QStringLiteral("screen saver");
    case FlashVerdict::Paused:
        return QStringLiteral("paused");
    case FlashVerdict::OutsideHours:
        return QStringLiteral("outside active hours");
    case FlashVerdict::FullScreen:
        return QStringLiteral("full screen");
    case FlashVerdict::KeptAwake:
        return QStringLiteral("kept awake");
    case FlashVerdict::Idle:
        return QStringLiteral("idle");
    }
    return {};
}

} // namespace vantrel
