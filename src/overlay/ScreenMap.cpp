/*
 * Converts between logical screen coordinates and device pixels. A screen's top-left corner is the
 * same point in both systems, and only distances from it are multiplied by the ratio. A map is
 * built once from a screen's geometry, and its const methods then convert points and rectangles
 * with the stored corner and ratio.
 */
#include "ScreenMap.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace vantrel {

namespace {

// Edges are rounded, not sizes, so rectangles that touch still touch afterwards. At ratio 1.5 from
// origin 0, left 1 and width 1 give edges 2 and 3, hence width 1.
QRect scaled(const QRect &logical, QPoint origin, double ratio)
{
    const auto device = [&](int v, int o) { return int(std::lround((v - o) * ratio)) + o; };
    const int left = device(logical.left(), origin.x());
    const int top = device(logical.top(), origin.y());
    const int right = device(logical.left() + logical.width(), origin.x());
    const int bottom = device(logical.top() + logical.height(), origin.y());
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

ScreenMap ScreenMap::fromLogical(QRect screenGeometry, QRect availableGeometry, double ratio, QRect desktop)
{
    ScreenMap map;
    map.screenOrigin = screenGeometry.topLeft();
    // logicalCover() divides by the ratio, so zero or less becomes 1.
    map.ratio = ratio > 0 ? ratio : 1.0;
    map.availableLocal = scaled(availableGeometry, map.screenOrigin, map.ratio).translated(-map.screenOrigin);
    map.desktop = desktop;
    return map;
}

ScreenMap ScreenMap::primary()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect desktop;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        // Each screen grows from its own corner by its own ratio before joining the union.
        desktop |= scaled(g, g.topLeft(), s->devicePixelRatio());
    }
    return fromLogical(screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio(), desktop);
}

QList<QRect> ScreenMap::monitors()
{
    QList<QRect> all;
    const QScreen *main = QGuiApplication::primaryScreen();
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const QRect device = scaled(g, g.topLeft(), s->devicePixelRatio());
        if (s == main)
            all.prepend(device);
        else
            all.append(device);
    }
    return all;
}

QPointF ScreenMap::overlayPoint(QPointF logicalGlobal) const
{
    return (logicalGlobal - QPointF(screenOrigin)) * ratio + QPointF(screenOrigin) - QPointF(origin());
}

QRect ScreenMap::logicalCover(const QRect &deviceGlobal) const
{
    // Rounds outwards so the result covers every device pixel: at 1.5, edges 10 and 15 become 6
    // and 10. The 1e-9 keeps floating-point noise from adding a pixel.
    const auto down = [&](int v, int o) { return int(std::floor((v - o) / ratio + 1e-9)) + o; };
    const auto up = [&](int v, int o) { return int(std::ceil((v - o) / ratio - 1e-9)) + o; };
    const int left = down(deviceGlobal.left(), screenOrigin.x());
    const int top = down(deviceGlobal.top(), screenOrigin.y());
    const int right = up(deviceGlobal.left() + deviceGlobal.width(), screenOrigin.x());
    const int bottom = up(deviceGlobal.top() + deviceGlobal.height(), screenOrigin.y());
    return QRect(left, top, right - left, bottom - top);
}

QRect ScreenMap::toDevice(const QRect &logicalGlobal) const
{
    return scaled(logicalGlobal, screenOrigin, ratio);
}

QRect ScreenMap::visiblePart(const QRect &overlayRect) const
{
    // Without known desktop bounds nothing is clipped.
    if (desktop.isEmpty())
        return QRect(QPoint(0, 0), overlayRect.size());
    const QRect global = toGlobal(overlayRect);
    return (global & desktop).translated(-global.topLeft());
}

} // namespace vantrel
