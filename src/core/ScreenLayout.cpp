#include "ScreenLayout.h"

namespace vantrel {

QRect ScreenLayout::desktop() const
{
    QRect all;
    for (const Monitor &m : monitors)
        all |= m.geometry;
    return all;
}

int ScreenLayout::find(const QRect &geometry) const
{
    for (int i = 0; i < monitors.size(); ++i)
        if (monitors[i].geometry == geometry)
            return i;
    return -1;
}

QList<MonitorInfo> ScreenLayout::infos() const
{
    QList<MonitorInfo> all;
    for (const Monitor &m : monitors)
        all.append({m.geometry, m.available, m.main});
    return all;
}

QList<ScreenMap::Refresh> ScreenLayout::rates() const
{
    QList<ScreenMap::Refresh> all;
    for (const Monitor &m : monitors)
        all.append({m.geometry, m.hz});
    return all;
}

ScreenMap ScreenLayout::mapOf(int index, bool spanning) const
{
    if (monitors.isEmpty())
        return {};
    const Monitor &m = index >= 0 && index < monitors.size() ? monitors[index] : monitors.first();
    ScreenMap map;
    map.screenOrigin = m.geometry.topLeft();
    // One scale for the overlay's coordinates: the main monitor's, as Qt places our windows with it.
    map.ratio = monitors.first().scale > 0 ? monitors.first().scale : 1.0;
    map.availableLocal = m.available.translated(-map.screenOrigin);
    map.desktop = desktop();
    // Where the session chooses the output, no monitor of ours is known to cut to.
    if (!spanning && !sessionPlaces)
        map.monitor = m.geometry;
    return map;
}

} // namespace vantrel
