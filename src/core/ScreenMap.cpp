#include "ScreenMap.h"

#include "core/X11.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <xcb/randr.h>

namespace vantrel {

namespace {

// Qt places a window of logical geometry g at device pixels (g.topLeft - origin) * ratio + origin,
// its size g.size * ratio, each rounded on its own.
int deviceAt(int v, int o, double ratio)
{
    return int(std::lround((v - o) * ratio)) + o;
}

int deviceSpan(int v, double ratio)
{
    return int(std::lround(v * ratio));
}

// The monitors as the X server has them, in device pixels, the main one first; its available part
// from the window manager's work area. Empty without X11 or RandR.
struct Native
{
    QList<QRect> monitors;
    QRect available;
    QList<double> hz; // each monitor's refresh rate; 0 where not told
};

// The refresh rate of the mode a CRTC shows; 0 when not told.
double rateOfMode(xcb_randr_mode_t mode, xcb_randr_get_screen_resources_current_reply_t *resources)
{
    const xcb_randr_mode_info_t *modes = xcb_randr_get_screen_resources_current_modes(resources);
    const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources);
    for (int m = 0; m < modeCount; ++m) {
        if (modes[m].id != mode || modes[m].htotal == 0 || modes[m].vtotal == 0)
            continue;
        return ScreenMap::modeHz(modes[m].dot_clock, modes[m].htotal, modes[m].vtotal,
                                 modes[m].mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE,
                                 modes[m].mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN);
    }
    return 0;
}

// For each monitor's outputs, the refresh rate of the mode each shows; 0 where not told. All outputs
// are asked at once, then all their CRTCs: two round trips however many monitors there are, this
// being read shortly before every flash.
QList<QList<double>> ratesOfOutputs(xcb_connection_t *c, const QList<QList<xcb_randr_output_t>> &outputs,
                                    xcb_randr_get_screen_resources_current_reply_t *resources)
{
    if (!resources) {
        QList<QList<double>> rates;
        for (const QList<xcb_randr_output_t> &mine : outputs)
            rates.append(QList<double>(mine.size(), 0.0));
        return rates;
    }
    QList<xcb_randr_get_output_info_cookie_t> outputCookies;
    for (const QList<xcb_randr_output_t> &mine : outputs)
        for (const xcb_randr_output_t output : mine)
            outputCookies.append(xcb_randr_get_output_info(c, output, resources->config_timestamp));
    QList<xcb_randr_crtc_t> crtcs;
    for (const auto &cookie : outputCookies) {
        xcb_randr_get_output_info_reply_t *output = xcb_randr_get_output_info_reply(c, cookie, nullptr);
        crtcs.append(output ? output->crtc : XCB_NONE);
        free(output);
    }
    QList<xcb_randr_get_crtc_info_cookie_t> crtcCookies;
    for (const xcb_randr_crtc_t crtc : crtcs)
        if (crtc != XCB_NONE)
            crtcCookies.append(xcb_randr_get_crtc_info(c, crtc, resources->config_timestamp));
    QList<double> crtcRates;
    for (const auto &cookie : crtcCookies) {
        xcb_randr_get_crtc_info_reply_t *info = xcb_randr_get_crtc_info_reply(c, cookie, nullptr);
        crtcRates.append(info ? rateOfMode(info->mode, resources) : 0);
        free(info);
    }
    QList<QList<quint32>> crtcOfOutputs;
    int output = 0;
    for (const QList<xcb_randr_output_t> &mine : outputs) {
        crtcOfOutputs.append(QList<quint32>());
        for (int i = 0; i < mine.size(); ++i)
            crtcOfOutputs.last().append(crtcs[output++]);
    }
    return ScreenMap::outputRates(crtcOfOutputs, crtcRates);
}

// With `rates`, also each monitor's refresh rate, for a few more round trips.
Native nativeScreens(bool rates)
{
    Native n;
    xcb_connection_t *c = X11::connection();
    if (!c)
        return n;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return n;
    const xcb_window_t root = X11::root(c);
    const auto monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    const auto areaCookie =
        xcb_get_property(c, 0, root, X11::atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4);
    const auto resourcesCookie = rates ? xcb_randr_get_screen_resources_current(c, root)
                                       : xcb_randr_get_screen_resources_current_cookie_t{0};
    xcb_randr_get_monitors_reply_t *monitors = xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr);
    xcb_randr_get_screen_resources_current_reply_t *resources =
        rates ? xcb_randr_get_screen_resources_current_reply(c, resourcesCookie, nullptr) : nullptr;
    if (monitors) {
        QList<ScreenMap::RandrMonitor> listed;
        QList<QList<xcb_randr_output_t>> outputs;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            listed.append(
                {QRect(it.data->x, it.data->y, it.data->width, it.data->height), bool(it.data->primary), {}});
            const xcb_randr_output_t *first = xcb_randr_monitor_info_outputs(it.data);
            outputs.append(
                QList<xcb_randr_output_t>(first, first + xcb_randr_monitor_info_outputs_length(it.data)));
        }
        // Qt tells a monitor's rate only for some layouts; the mode its outputs show tells it always.
        const QList<QList<double>> hz = ratesOfOutputs(c, outputs, resources);
        for (int m = 0; m < listed.size(); ++m)
            listed[m].outputHz = hz[m];
        for (const ScreenMap::Refresh &r : ScreenMap::monitorRates(listed)) {
            n.monitors.append(r.geometry);
            n.hz.append(r.hz);
        }
    }
    free(resources);
    free(monitors);
    xcb_get_property_reply_t *area = xcb_get_property_reply(c, areaCookie, nullptr);
    if (area && xcb_get_property_value_length(area) >= 16) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(area));
        n.available = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    }
    free(area);
    return n;
}

// What Qt says of the screens, to tell whether what the X server said is still what holds.
struct Logical
{
    QList<QRect> geometries;
    QRect available;
    double ratio = 1;
    bool operator==(const Logical &o) const
    {
        return geometries == o.geometries && available == o.available && ratio == o.ratio;
    }
};

// What the X server said, and what Qt said when it was asked.
struct Known
{
    Logical logical;
    Native native;
    bool valid = false;
};

Known &known()
{
    static Known k;
    return k;
}

// The monitor chosen for the flashes, by its device geometry; empty: the main one.
QRect &flashMonitor()
{
    static QRect chosen;
    return chosen;
}

} // namespace

QList<QList<double>> ScreenMap::outputRates(const QList<QList<quint32>> &crtcOfOutputs,
                                            const QList<double> &crtcRates)
{
    QList<QList<double>> rates;
    int crtc = 0;
    for (const QList<quint32> &mine : crtcOfOutputs) {
        rates.append(QList<double>(mine.size(), 0.0));
        for (int i = 0; i < mine.size(); ++i) {
            if (mine[i] == XCB_NONE)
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
    map.ratio = ratio > 0 ? ratio : 1.0;
    // A work area that misses the screen (told while monitors were changing) is no work area.
    const QRect inside = availableGeometry & screenGeometry;
    map.availableLocal =
        map.toDevice(inside.isEmpty() ? screenGeometry : inside).translated(-map.screenOrigin);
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

ScreenMap ScreenMap::primary()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    Logical logical;
    for (const QScreen *s : QGuiApplication::screens())
        logical.geometries << s->geometry();
    logical.geometries.prepend(screen->geometry());
    logical.available = screen->availableGeometry();
    logical.ratio = screen->devicePixelRatio();
    // Qt's logical sizes lose a pixel under a scale factor (1366 at 1.5 is 911, which is 1366.5):
    // the device pixels come from the X server, asked again when Qt's view of the screens changes and
    // whenever refresh() says.
    Known &k = known();
    if (!k.valid || !(k.logical == logical)) {
        k.logical = logical;
        k.native = nativeScreens(true);
        k.valid = true;
    }
    if (!k.native.monitors.isEmpty() && k.native.monitors.first().topLeft() == screen->geometry().topLeft()) {
        QRect desktop;
        for (const QRect &m : k.native.monitors)
            desktop |= m;
        return fromDevice(k.native.monitors.first(), k.native.available, logical.ratio, desktop);
    }
    QRect desktop;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        desktop |= QRect(g.topLeft(), QSize(deviceSpan(g.width(), s->devicePixelRatio()),
                                            deviceSpan(g.height(), s->devicePixelRatio())));
    }
    return fromLogical(screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio(), desktop);
}

bool ScreenMap::refresh()
{
    const ScreenMap before = current();
    known().valid = false;
    return current() != before;
}

bool ScreenMap::setFlashMonitor(const QRect &deviceGeometry)
{
    const ScreenMap before = current();
    flashMonitor() = deviceGeometry;
    return current() != before;
}

namespace {

// Every monitor, for the main screen's map `main` as it is now.
QList<MonitorInfo> monitorInfosWith(const ScreenMap &main)
{
    QList<MonitorInfo> all;
    const Known &k = known();
    if (!k.native.monitors.isEmpty() && k.valid) {
        // The window manager's work area is one rectangle over the whole desktop: each monitor's part
        // of it is what is free there.
        for (int i = 0; i < k.native.monitors.size(); ++i) {
            const QRect g = k.native.monitors[i];
            const QRect free = k.native.available & g;
            all.append({g, free.isEmpty() ? g : free, i == 0});
        }
        return all;
    }
    const QScreen *mainScreen = QGuiApplication::primaryScreen();
    for (const QScreen *s : QGuiApplication::screens()) {
        const ScreenMap m = ScreenMap::fromLogical(s->geometry(), s->availableGeometry(),
                                                   s->devicePixelRatio(), main.desktop);
        const MonitorInfo info{QRect(m.screenOrigin, QSize(deviceSpan(s->geometry().width(), m.ratio),
                                                           deviceSpan(s->geometry().height(), m.ratio))),
                               m.availableLocal.translated(m.screenOrigin), s == mainScreen};
        if (s == mainScreen)
            all.prepend(info);
        else
            all.append(info);
    }
    return all;
}

} // namespace

QList<MonitorInfo> ScreenMap::monitorInfos()
{
    return monitorInfosWith(primary());
}

ScreenMap ScreenMap::current()
{
    const ScreenMap main = primary();
    const QRect chosen = flashMonitor();
    if (chosen.isEmpty())
        return main;
    for (const MonitorInfo &m : monitorInfosWith(main))
        if (m.geometry == chosen)
            return m.main ? main : fromDevice(m.geometry, m.available, main.ratio, main.desktop);
    return main; // gone since it was chosen
}

QList<QRect> ScreenMap::monitors()
{
    QList<QRect> all;
    const Native native = nativeScreens(false);
    if (!native.monitors.isEmpty())
        return native.monitors;
    const QScreen *mainScreen = QGuiApplication::primaryScreen();
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const QRect device(g.topLeft(), QSize(deviceSpan(g.width(), s->devicePixelRatio()),
                                              deviceSpan(g.height(), s->devicePixelRatio())));
        if (s == mainScreen)
            all.prepend(device);
        else
            all.append(device);
    }
    return all;
}

QList<ScreenMap::Refresh> ScreenMap::refreshRates()
{
    QList<Refresh> qt = qtRefreshRates();
    primary();
    const Known &k = known();
    if (!k.valid || k.native.monitors.isEmpty())
        return qt;
    QList<Refresh> all;
    for (int i = 0; i < k.native.monitors.size(); ++i) {
        Refresh r{k.native.monitors[i], k.native.hz.value(i)};
        // Not told by the X server: Qt's word for the screen that holds most of it.
        if (r.hz <= 1) {
            const qint64 ns = frameNs(qt, {r.geometry});
            r.hz = 1e9 / double(ns);
        }
        all.append(r);
    }
    return all;
}

QList<ScreenMap::Refresh> ScreenMap::qtRefreshRates()
{
    QList<Refresh> all;
    const QScreen *mainScreen = QGuiApplication::primaryScreen();
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const Refresh r{QRect(g.topLeft(), QSize(deviceSpan(g.width(), s->devicePixelRatio()),
                                                 deviceSpan(g.height(), s->devicePixelRatio()))),
                        s->refreshRate()};
        if (s == mainScreen)
            all.prepend(r);
        else
            all.append(r);
    }
    return all;
}

double ScreenMap::modeHz(quint32 dotClock, int htotal, int vtotal, bool interlace, bool doubleScan)
{
    if (htotal <= 0 || vtotal <= 0)
        return 0;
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
        if (hz > 0 && (slowest == 0 || hz < slowest))
            slowest = hz;
    }
    if (slowest == 0)
        slowest = rates.isEmpty() ? kUntold : hzOf(rates.first());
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
        int l = int(std::floor((v - o) / ratio + 1e-9)) + o;
        while (deviceAt(l, o, ratio) > v)
            --l;
        while (deviceAt(l + 1, o, ratio) <= v)
            ++l;
        return l;
    };
    const auto span = [&](int from, int end) {
        int w = std::max(0, int(std::ceil((end - from) / ratio - 1e-9)));
        while (w > 0 && from + deviceSpan(w - 1, ratio) >= end)
            --w;
        while (from + deviceSpan(w, ratio) < end)
            ++w;
        return w;
    };
    const int left = start(deviceGlobal.left(), screenOrigin.x());
    const int top = start(deviceGlobal.top(), screenOrigin.y());
    const int width =
        span(deviceAt(left, screenOrigin.x(), ratio), deviceGlobal.left() + deviceGlobal.width());
    const int height =
        span(deviceAt(top, screenOrigin.y(), ratio), deviceGlobal.top() + deviceGlobal.height());
    return QRect(left, top, width, height);
}

QRect ScreenMap::visiblePart(const QRect &overlayRect) const
{
    if (desktop.isEmpty())
        return QRect(QPoint(0, 0), overlayRect.size());
    const QRect global = toGlobal(overlayRect);
    return (global & desktop).translated(-global.topLeft());
}

} // namespace vantrel
