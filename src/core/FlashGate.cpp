#include "FlashGate.h"

#include "Options.h"

#include <algorithm>

namespace vantrel {

bool fullScreenOn(const DesktopState &desktop, const QRect &monitor)
{
    if (!desktop.fullScreenActive)
        return false;
    if (desktop.fullScreenWindow.isEmpty() || monitor.isEmpty())
        return true;
    // A full-screen window fills its monitor; a pixel or two over the edge does not make the neighbour
    // its own.
    const QRect part = desktop.fullScreenWindow & monitor;
    return 2 * qint64(part.width()) * part.height() >= qint64(monitor.width()) * monitor.height();
}

QList<bool> sparedMonitors(const DesktopState &desktop, const QList<MonitorInfo> &monitors)
{
    QList<bool> spared;
    for (const MonitorInfo &m : monitors)
        spared << fullScreenOn(desktop, m.geometry);
    return spared;
}

QList<int> chooseFreeMonitors(const QList<MonitorInfo> &monitors, const QList<bool> &spared, MonitorMode mode,
                              QPoint pointer, const QRect &activeWindow, int turn, QRandomGenerator &random)
{
    const auto isSpared = [&](int i) { return i < spared.size() && spared[i]; };
    QList<int> free;
    for (int i = 0; i < monitors.size(); ++i)
        if (!isSpared(i))
            free << i;
    const bool spreads =
        mode == MonitorMode::InTurn || mode == MonitorMode::Random || mode == MonitorMode::All;
    if (!spreads || free.isEmpty() || free.size() == monitors.size())
        return chooseMonitors(monitors, mode, pointer, activeWindow, turn, random);
    QList<MonitorInfo> others;
    for (const int i : free)
        others << monitors[i];
    QList<int> chosen;
    for (const int i : chooseMonitors(others, mode, pointer, activeWindow, turn, random))
        chosen << free[i];
    return chosen;
}

FlashVerdict mayFlash(const DesktopState &desktop, bool paused, const Options &options, const QDateTime &now,
                      const QList<QRect> &targets)
{
    if (desktop.sessionLocked || desktop.lockerOnTop)
        return FlashVerdict::Locked;
    if (desktop.screenSaverActive)
        return FlashVerdict::ScreenSaver;
    if (paused)
        return FlashVerdict::Paused;
    if (!options.activeHours.activeAt(now))
        return FlashVerdict::OutsideHours;
    if (options.pauseOnFullScreen && desktop.fullScreenActive &&
        std::all_of(targets.begin(), targets.end(), [&](const QRect &t) { return fullScreenOn(desktop, t); }))
        return FlashVerdict::FullScreen;
    if (options.pauseOnFullScreen && desktop.keptAwake)
        return FlashVerdict::KeptAwake;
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
