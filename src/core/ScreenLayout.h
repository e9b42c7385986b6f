#pragma once

#include "FlashChoices.h"
#include "ScreenMap.h"

#include <QList>
#include <QRect>
#include <QString>

namespace vantrel {

// One monitor of the desktop, in global device pixels.
struct Monitor
{
    QRect geometry;
    QRect available;  // the part panels leave free
    double scale = 1; // device pixels per logical pixel
    double hz = 0;    // its refresh rate; 0: not told
    bool main = false;
    QString output{}; // the compositor's name for it, on Wayland without XWayland

    bool operator==(const Monitor &o) const
    {
        return geometry == o.geometry && available == o.available && scale == o.scale && hz == o.hz &&
               main == o.main && output == o.output;
    }
    bool operator!=(const Monitor &o) const { return !(*this == o); }
};

// The desktop's monitors as they stand, read by one watcher and handed to whoever places flashes.
struct ScreenLayout
{
    QList<Monitor> monitors; // the main one first
    // Without X11 where the compositor does not tell its outputs (or Qt's Wayland is not the platform):
    // the session puts each flash on the output it chooses, so no monitor is ours to choose.
    bool sessionPlaces = false;
    // Wayland tells no program where the pointer is, outside its own windows.
    bool pointerUnknown = false;

    // Every monitor together.
    QRect desktop() const;
    // The index of the monitor at `geometry`; -1 when there is none there (any more).
    int find(const QRect &geometry) const;
    // The monitors as the choices see them.
    QList<MonitorInfo> infos() const;
    // Each monitor's refresh rate, the main one first.
    QList<ScreenMap::Refresh> rates() const;
    // The overlay's coordinates for a flash on monitor `index`, cut to that monitor; on the main one
    // for an index of none. With `spanning`, cut to nothing but the desktop: the window of every
    // monitor at once. A map of ratio 1 at (0, 0) without a monitor.
    ScreenMap mapOf(int index, bool spanning = false) const;

    bool operator==(const ScreenLayout &o) const
    {
        return monitors == o.monitors && sessionPlaces == o.sessionPlaces &&
               pointerUnknown == o.pointerUnknown;
    }
    bool operator!=(const ScreenLayout &o) const { return !(*this == o); }
};

} // namespace vantrel
