#include "ScreenWatch.h"

#include "LayerSurface.h"
#include "platform/X11.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <xcb/randr.h>

namespace vantrel {

namespace {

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

// Every screen as Qt has it, device pixels from its top-left corner, the main one first.
QList<QScreen *> screensMainFirst()
{
    QList<QScreen *> all;
    const QScreen *mainScreen = QGuiApplication::primaryScreen();
    for (QScreen *s : QGuiApplication::screens()) {
        if (s == mainScreen)
            all.prepend(s);
        else
            all.append(s);
    }
    return all;
}

QRect deviceGeometry(const QScreen *s)
{
    const QRect g = s->geometry();
    return QRect(g.topLeft(), QSize(deviceSpan(g.width(), s->devicePixelRatio()),
                                    deviceSpan(g.height(), s->devicePixelRatio())));
}

// Qt tells a monitor's rate only for some layouts: what it tells, for the screen that holds most of
// `geometry`.
double qtRate(const QRect &geometry)
{
    QList<ScreenMap::Refresh> qt;
    for (const QScreen *s : screensMainFirst())
        qt.append({deviceGeometry(s), s->refreshRate()});
    return 1e9 / double(ScreenMap::frameNs(qt, {geometry}));
}

// Wayland without XWayland, where the layer shell puts each picture on the output it is told.
bool nativeWayland()
{
    return qGuiApp && !X11::connection() &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int roundedUp(int a, int b)
{
    return (a + b - 1) / b;
}

// The compositor's outputs, each in the pixels it shows: Qt 6.4 rounds a scale of 1.5 up to a ratio
// of 2, and its logical sizes times that are not the output's pixels. The compositor's layout is in
// logical pixels, which outputs of different scales fill with different numbers of pixels: each
// output's corner is its logical one times the largest scale rounded up, so that none overlaps another
// (and at scale 1 each is where the compositor has it). The main one is the output Qt calls primary,
// else the first the compositor announced. None when it tells none.
QList<Monitor> waylandMonitors(WaylandOutputs &outputs)
{
    const QList<WaylandOutput> told = outputs.now();
    int spread = 1;
    for (const WaylandOutput &o : told)
        spread = std::max({spread, roundedUp(o.pixels.width(), o.logical.width()),
                           roundedUp(o.pixels.height(), o.logical.height())});
    const QScreen *primary = QGuiApplication::primaryScreen();
    int main = 0;
    for (int i = 0; i < told.size(); ++i)
        if (primary && told[i].name == primary->name())
            main = i;
    QList<Monitor> all;
    for (int i = 0; i < told.size(); ++i) {
        const WaylandOutput &o = told[i];
        const QRect g(o.logical.topLeft() * spread, o.pixels);
        // Measured from the output's edges, as the layer shell places pictures whatever panels keep.
        const Monitor m{g, g, double(o.pixels.width()) / o.logical.width(), o.hz, i == main, o.name};
        if (i == main)
            all.prepend(m);
        else
            all.append(m);
    }
    return all;
}

} // namespace

ScreenWatch::~ScreenWatch() = default;

ScreenWatch::ScreenWatch(QObject *parent) : QObject(parent)
{
    if (!qGuiApp)
        return;
    if (nativeWayland())
        m_outputs = std::make_unique<WaylandOutputs>();
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        tellIfChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenWatch::tellIfChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenWatch::tellIfChanged);
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenWatch::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenWatch::tellIfChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenWatch::tellIfChanged);
}

bool ScreenWatch::tellIfChanged()
{
    const ScreenLayout before = m_layout;
    const bool changedNow = layout() != before;
    if (changedNow)
        emit changed();
    return changedNow;
}

ScreenWatch::Logical ScreenWatch::logicalNow()
{
    Logical logical;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return logical;
    for (const QScreen *s : QGuiApplication::screens())
        logical.geometries << s->geometry();
    logical.geometries.prepend(screen->geometry());
    logical.available = screen->availableGeometry();
    logical.ratio = screen->devicePixelRatio();
    return logical;
}

const ScreenLayout &ScreenWatch::layout() const
{
    // Qt's logical sizes lose a pixel under a scale factor (1366 at 1.5 is 911, which is 1366.5): the
    // device pixels come from the X server, asked again when Qt's view of the screens changes and
    // whenever refresh() says.
    const Logical logical = logicalNow();
    if (!m_valid || !(m_logical == logical)) {
        m_logical = logical;
        m_layout = read(m_outputs.get());
        m_valid = true;
    }
    return m_layout;
}

bool ScreenWatch::refresh()
{
    m_valid = false;
    return tellIfChanged();
}

void ScreenWatch::setFlashMonitor(const QRect &geometry, bool spanning)
{
    m_flashMonitor = geometry;
    m_spanning = spanning && geometry.isEmpty();
}

ScreenMap ScreenWatch::current() const
{
    const ScreenLayout &l = layout();
    const int at = m_flashMonitor.isEmpty() ? -1 : l.find(m_flashMonitor);
    // Gone since it was chosen: the main one.
    return l.mapOf(at, m_spanning);
}

ScreenLayout ScreenWatch::read()
{
    std::unique_ptr<WaylandOutputs> outputs;
    if (nativeWayland())
        outputs = std::make_unique<WaylandOutputs>();
    return read(outputs.get());
}

ScreenLayout ScreenWatch::read(WaylandOutputs *outputs)
{
    ScreenLayout layout;
    if (outputs) {
        layout.pointerUnknown = true;
        layout.monitors = waylandMonitors(*outputs);
        if (!layout.monitors.isEmpty())
            return layout;
    }
    layout.sessionPlaces = !X11::connection();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return layout;
    const double ratio = screen->devicePixelRatio();
    const Native native = nativeScreens(true);
    if (!native.monitors.isEmpty()) {
        // The window manager's work area is one rectangle over the whole desktop: each monitor's part
        // of it is what is free there.
        for (int i = 0; i < native.monitors.size(); ++i) {
            const QRect g = native.monitors[i];
            const QRect free = native.available & g;
            const double hz = native.hz.value(i);
            layout.monitors.append({g, free.isEmpty() ? g : free, ratio, hz > 1 ? hz : qtRate(g), i == 0});
        }
        return layout;
    }
    for (const QScreen *s : screensMainFirst()) {
        const ScreenMap m =
            ScreenMap::fromLogical(s->geometry(), s->availableGeometry(), s->devicePixelRatio(), QRect());
        layout.monitors.append({deviceGeometry(s), m.availableLocal.translated(m.screenOrigin),
                                s->devicePixelRatio(), s->refreshRate(), s == screen});
    }
    return layout;
}

QList<QRect> ScreenWatch::monitorsNow()
{
    const Native native = nativeScreens(false);
    if (!native.monitors.isEmpty())
        return native.monitors;
    QList<QRect> all;
    for (const QScreen *s : screensMainFirst())
        all.append(deviceGeometry(s));
    return all;
}

} // namespace vantrel
