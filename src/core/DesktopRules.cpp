#include "DesktopRules.h"

#include <algorithm>

namespace vantrel {

bool coversScreen(const QRect &window, const QRect &screen)
{
    if (screen.isEmpty())
        return false;
    // A hundredth of the screen's shorter side, and never less than two pixels.
    const int margin = std::max(2, std::min(screen.width(), screen.height()) / 100);
    return window.adjusted(-margin, -margin, margin, margin).contains(screen);
}

bool isFullScreen(const QRect &client, const QList<QRect> &monitors, bool markedFullScreen, bool maximised)
{
    if (markedFullScreen)
        return true;
    if (maximised || client.isEmpty())
        return false;
    // A pixel either way: a monitor's size in device pixels may have been rounded on its way through Qt.
    const QRect reach = client.adjusted(-1, -1, 1, 1);
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const QRect &monitor) { return !monitor.isEmpty() && reach.contains(monitor); });
}

} // namespace vantrel
