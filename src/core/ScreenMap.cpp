/*
 * Converts between Qt's logical pixels, global device pixels and the overlay's own coordinates,
 * and works out refresh rates and the shortest time a picture must stay. The two factories build a
 * map around one screen; the conversions then scale from that screen's corner. deviceAt and
 * deviceSpan hold the rounding that toDevice and logicalCover share, so a window chosen by one
 * lands where the other says.
 */
#include "ScreenMap.h"

#include <cmath>

namespace vantrel {

namespace {

// Qt places a window of logical geometry g at device pixels (g.topLeft - origin) * ratio + origin,
// its size g.size * ratio, each rounded on its own.
int deviceAt(int v, int o, double ratio)
{
    // With ratio 1.5 and origin 1920, place 2021 gives 151.5, rounded to 152, so 2072.
    return int(std::lround((v - o) * ratio)) + o;
}

int deviceSpan(int v, double ratio)
{
    return int(std::lround(v * ratio));
}

} // namespace

QList<QList<double>> ScreenMap::outputRates(const QList<QList<quint32>> &crtcOfOutputs,
                                            const QList<double> &crtcRates)
{
    QList<QList<double>> rates;
    // Runs on across the monitors and is not reset for each. Outputs {5, 0} and {7} with rates
    // {60, 75} give {60, 0} and {75}. crtcRates needs an entry for each non-zero CRTC, as the
    // index is not checked.
    int crtc = 0;
    for (const QList<quint32> &mine : crtcOfOutputs) {
        rates.append(QList<double>(mine.size(), 0.0));
        for (int i = 0; i < mine.size(); ++i) {
            if (mine[i] == 0) // no CRTC
                continue;
            rates.last()[i] = crtcRates[crtc++];
        }
    }
    return rates;
}

QRect ScreenMap::toDevice(const QRect &logical) const
{
    return QRect(deviceAt(logical.x(), screenOrigin.x(), ratio),
                 deviceAt(logical.y(), screenOrigin.y(), ratio), deviceSpan(logical.width(), ratio),
                 deviceSpan(logical.height(), ratio));
}

ScreenMap ScreenMap::fromLogical(QRect screenGeometry, QRect availableGeometry, double ratio, QRect desktop)
{
    ScreenMap map;
    map.screenOrigin = screenGeometry.topLeft();
    // logicalCover divides by the ratio, so zero or less becomes 1.
    map.ratio = ratio > 0 ? ratio : 1.0;
    // A work area that misses the screen (told while monitors were changing) is no work area.
    const QRect inside = availableGeometry & screenGeometry;
    map.availableLocal =
        map.toDevice(inside.isEmpty() ? screenGeometry : inside).translated(-map.screenOrigin);
    // Already in device pixels, so it is not scaled like the two rectangles.
    map.desktop = desktop;
    return map;
}

ScreenMap ScreenMap::fromDevice(QRect screen, QRect available, double ratio, QRect desktop)
{
    ScreenMap map;
    map.screenOrigin = screen.topLeft();
    map.ratio = ratio > 0 ? ratio : 1.0;
    const QRect inside = available & screen;
    map.availableLocal = (inside.isEmpty() ? screen : inside).translated(-map.screenOrigin);
    map.desktop = desktop;
    return map;
}

double ScreenMap::modeHz(quint32 dotClock, int htotal, int vtotal, bool interlace, bool doubleScan)
{
    if (htotal <= 0 || vtotal <= 0)
        return 0;
    // A dot clock of 148500000 with totals 2200 and 1125 gives 60 Hz. Interlaced, half the lines
    // make one field, so 74250000 gives 60 as well.
    double lines = vtotal;
    if (doubleScan)
        lines *= 2;
    if (interlace)
        lines /= 2;
    return dotClock / (double(htotal) * lines);
}

QList<ScreenMap::Refresh> ScreenMap::monitorRates(const QList<RandrMonitor> &monitors)
{
    QList<Refresh> all;
    for (const RandrMonitor &m : monitors) {
        Refresh r{m.geometry, 0};
        // Rates 0, 144 and 60 give 60: the zero is passed over, not taken as the slowest.
        for (const double hz : m.outputHz)
            if (hz > 0 && (r.hz == 0 || hz < r.hz))
                r.hz = hz;
        if (m.primary)
            all.prepend(r);
        else
            all.append(r);
    }
    return all;
}

qint64 ScreenMap::frameNs(const QList<Refresh> &rates, const QList<QRect> &shownOn)
{
    constexpr double kUntold = 60.0;
    // A rate of 1 or less counts as not told and becomes 60.
    const auto hzOf = [](const Refresh &r) { return r.hz > 1 ? r.hz : kUntold; };
    double slowest = 0;
    for (const QRect &monitor : shownOn) {
        // The screen that holds most of it: Qt's logical sizes may be a pixel off the device ones.
        qint64 most = 0;
        double hz = 0;
        for (const Refresh &r : rates) {
            const QRect part = r.geometry & monitor;
            const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
            if (area > most) {
                most = area;
                hz = hzOf(r);
            }
        }
        // A monitor that overlaps no listed screen leaves hz at 0 and has no say in the result.
        if (hz > 0 && (slowest == 0 || hz < slowest))
            slowest = hz;
    }
    if (slowest == 0)
        slowest = rates.isEmpty() ? kUntold : hzOf(rates.first());
    // Truncated to whole nanoseconds: 60 Hz gives 16666666.
    return qint64(1e9 / slowest);
}

QPointF ScreenMap::overlayPoint(QPointF logicalGlobal) const
{
    return (logicalGlobal - QPointF(screenOrigin)) * ratio + QPointF(screenOrigin) - QPointF(origin());
}

QRect ScreenMap::logicalCover(const QRect &deviceGlobal) const
{
    // The last logical place whose device place is not right of the rectangle, then the least size
    // whose device span reaches its end, both as Qt rounds them.
    const auto start = [&](int v, int o) {
        // The small addition keeps a quotient a hair under a whole number from dropping to the one
        // below; the loops then settle it by the real rounding. With ratio 1.5 and origin 0,
        // device place 100 starts at 66, which lands on 99, as 67 would land on 101.
        int l = int(std::floor((v - o) / ratio + 1e-9)) + o;
        while (deviceAt(l, o, ratio) > v)
            --l;
        while (deviceAt(l + 1, o, ratio) <= v)
            ++l;
        return l;
    };
    const auto span = [&](int from, int end) {
        // An end at or before the start gives width 0.
        int w = std::max(0, int(std::ceil((end - from) / ratio - 1e-9)));
        while (w > 0 && from + deviceSpan(w - 1, ratio) >= end)
            --w;
        while (from + deviceSpan(w, ratio) < end)
            ++w;
        return w;
    };
    const int left = start(deviceGlobal.left(), screenOrigin.x());
    const int top = start(deviceGlobal.top(), screenOrigin.y());
    // Measured from where the window really lands, not from the edge asked for. A rectangle from
    // 100 to 150 at ratio 1.5 starts at 99 and needs 34 logical pixels; 33 would end at 149.
    const int width =
        span(deviceAt(left, screenOrigin.x(), ratio), deviceGlobal.left() + deviceGlobal.width());
    const int height =
        span(deviceAt(top, screenOrigin.y(), ratio), deviceGlobal.top() + deviceGlobal.height());
    return QRect(left, top, width, height);
}

QRect ScreenMap::visiblePart(const QRect &overlayRect) const
{
    const QRect over = monitor.isEmpty() ? desktop : monitor;
    // With no screen known, the whole window counts as visible.
    if (over.isEmpty())
        return QRect(QPoint(0, 0), overlayRect.size());
    const QRect global = toGlobal(overlayRect);
    // A window 2000 wide at global -40 over a monitor from 0 to 1920 shows its columns from 40,
    // 1920 of them. Without overlap the result is empty.
    return (global & over).translated(-global.topLeft());
}

} // namespace vantrel
