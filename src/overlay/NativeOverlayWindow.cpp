#include "NativeOverlayWindow.h"

#include "LayerSurface.h"
#include "ScreenWatch.h"
#include "platform/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace vantrel {

// The native window itself: paints the frame it is given, nothing else. Translucent (32-bit) for a
// desktop with a compositor; opaque, of the screen's own depth, for one without: mapped, such a window
// keeps showing what lay below until its picture arrives, where a 32-bit one shows undefined pixels,
// often black, for that moment.
class OverlaySurface : public QWidget
{
public:
    OverlaySurface(NativeOverlayWindow *owner, bool translucent)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                               Qt::WindowTransparentForInput),
          m_owner(owner), m_translucent(translucent)
    {
        if (translucent)
            setAttribute(Qt::WA_TranslucentBackground);
        else
            setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        setWindowTitle(QStringLiteral("Vantrel overlay"));
    }

    // The frame and where it goes, in logical pixels of the window; a translucent window is
    // transparent elsewhere.
    const QImage &frame() const { return m_frame; }
    void setFrame(QImage frame, QPointF at = QPointF())
    {
        m_frame = std::move(frame);
        m_at = at;
    }
    QRect frameRect() const
    {
        return m_frame.isNull() ? QRect() : QRectF(m_at, m_frame.deviceIndependentSize()).toAlignedRect();
    }
    int paints() const { return m_paints; }
    bool translucent() const { return m_translucent; }

    void setTransparentForInput(bool transparent)
    {
        if (QWindow *w = windowHandle())
            w->setFlag(Qt::WindowTransparentForInput, transparent);
    }

    // Waits, briefly, until the window system says the window can be drawn on.
    void waitExposed()
    {
        QElapsedTimer t;
        t.start();
        while (windowHandle() && !windowHandle()->isExposed() && t.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            QThread::usleep(200);
        }
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        ++m_paints;
        QPainter p(this);
        if (m_translucent) {
            // Only what was asked is painted: a frame that covers it replaces its pixels in one pass.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            if (!QRectF(frameRect()).contains(QRectF(e->rect())))
                p.fillRect(e->rect(), Qt::transparent);
        }
        if (!m_frame.isNull())
            p.drawImage(m_at, m_frame);
    }

    void mousePressEvent(QMouseEvent *e) override { forward(e, &NativeOverlayWindow::MouseDown); }
    void mouseReleaseEvent(QMouseEvent *e) override { forward(e, &NativeOverlayWindow::MouseUp); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_owner || !m_owner->m_eventsInstalled)
            return;
        const QPointF at = m_owner->screens().current().overlayPoint(e->globalPosition());
        const QPointF delta = at - m_owner->m_lastMouse;
        m_owner->m_lastMouse = at;
        if (e->buttons() != Qt::NoButton)
            m_owner->MouseDragged(at.x(), at.y(), int(e->modifiers()), delta.x(), delta.y(),
                                  int(e->buttons()));
        else
            m_owner->MouseMoved(at.x(), at.y(), int(e->modifiers()), delta.x(), delta.y());
    }

private:
    using Handler = bool (NativeOverlayWindow::*)(double, double, int, int, int);
    void forward(QMouseEvent *e, Handler handler)
    {
        if (!m_owner || !m_owner->m_eventsInstalled)
            return;
        const QPointF at = m_owner->screens().current().overlayPoint(e->globalPosition());
        m_owner->m_lastMouse = at;
        (m_owner->*handler)(at.x(), at.y(), int(e->button()),
                            e->type() == QEvent::MouseButtonDblClick ? 2 : 1, int(e->modifiers()));
    }

    QPointer<NativeOverlayWindow> m_owner;
    bool m_translucent = true;
    QImage m_frame;
    QPointF m_at;
    int m_paints = 0;
};

namespace {

// The whole desktop in logical pixels: where the translucent window lies, once and for all, so that a
// flash only repaints the picture's rectangle (a window resized for each picture makes Qt allocate
// its pixels anew, which costs a flash tens of milliseconds).
QRect desktopCover(const ScreenMap &map)
{
    return map.desktop.isEmpty() ? QRect(0, 0, 1, 1) : map.logicalCover(map.desktop);
}

// `frame` drawn one to one on the device pixels `onScreen`, within the translucent window over the desktop.
void placeFrame(OverlaySurface *s, const QImage &frame, const QRect &onScreen, const ScreenMap &map)
{
    s->setFrame(frame, QPointF(onScreen.topLeft() - map.toDevice(s->geometry()).topLeft()) / map.ratio);
}

// Where clicks land on `w`: only `area` (device pixels of the window), or nowhere when it is empty.
void setInputArea(QWidget *w, const QRect &area)
{
    xcb_connection_t *c = X11::connection();
    if (!c) {
        if (QWindow *window = w->windowHandle())
            window->setFlag(Qt::WindowTransparentForInput, area.isEmpty());
        return;
    }
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    const xcb_rectangle_t r{int16_t(area.x()), int16_t(area.y()), uint16_t(std::max(area.width(), 0)),
                            uint16_t(std::max(area.height(), 0))};
    xcb_xfixes_create_region(c, region, area.isEmpty() ? 0 : 1, &r);
    constexpr uint8_t kInputShape = 2; // the X shape extension's input kind
    xcb_xfixes_set_window_shape_region(c, xcb_window_t(w->winId()), kInputShape, 0, 0, region);
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

xcb_atom_t compositorSelection(xcb_connection_t *c)
{
    return X11::atom(c, QByteArrayLiteral("_NET_WM_CM_S0"));
}

// The screen's pixels in `area` (global device pixels), read straight from the X server so that no
// scaling of Qt's stands between them and the picture composed over them.
QImage screenPixels(const QRect &area)
{
    if (xcb_connection_t *c = X11::connection()) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, X11::root(c), int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            &error);
        free(error);
        if (reply && reply->depth >= 24 &&
            xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
            // The reply's own bytes, not a copy of them: this runs while a flash waits.
            return QImage(
                xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                QImage::Format_RGB32, [](void *r) { free(r); }, reply);
        free(reply);
        return QImage();
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage()
                  : QImage();
}

} // namespace

// Tells when the compositor's selection changes hands: a compositor started or went away.
class CompositorWatch : public QAbstractNativeEventFilter
{
public:
    explicit CompositorWatch(std::function<void(bool)> changed) : m_changed(std::move(changed))
    {
        xcb_connection_t *c = X11::connection();
        const xcb_query_extension_reply_t *xfixes = c ? xcb_get_extension_data(c, &xcb_xfixes_id) : nullptr;
        if (!xfixes || !xfixes->present)
            return;
        m_notify = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        m_selection = compositorSelection(c);
        // The version must be agreed on this connection before any other request of the extension.
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(c, X11::root(c), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        qApp->installNativeEventFilter(this);
    }

    // Whether selection changes are reported here; if not, the owner must be asked each time.
    bool watching() const { return m_notify != 0; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (m_notify == 0 || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != m_notify)
            return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection)
            m_changed(notify->owner != XCB_NONE);
        return false;
    }

private:
    std::function<void(bool)> m_changed;
    uint8_t m_notify = 0;
    xcb_atom_t m_selection = XCB_NONE;
};

NativeOverlayWindow::NativeOverlayWindow(QObject *parent)
    : QObject(parent), m_ownScreens(std::make_unique<ScreenWatch>()), m_screens(m_ownScreens.get())
{
    m_watch = std::make_unique<CompositorWatch>([this](bool active) { compositorChanged(active); });
    m_uploadStep.setSingleShot(true);
    connect(&m_uploadStep, &QTimer::timeout, this, &NativeOverlayWindow::uploadBand);
    m_composited = compositorActive();
    // An X server inside a Wayland session lets no window lie over the desktop between flashes (its
    // pointer goes to the window whatever the input region says), and the Wayland compositor blends
    // every translucent window. Without any X server the layer shell is the way above every window.
    if (xcb_connection_t *c = X11::connection()) {
        if (X11::isXWayland(c)) {
            m_path = Path::XWayland;
            m_composited = true;
        }
    } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        auto layer = std::make_unique<LayerSurface>();
        if (layer->ok()) {
            m_path = Path::LayerShell;
            m_layer = std::move(layer);
        }
    }
}

void NativeOverlayWindow::useScreens(ScreenWatch &screens)
{
    m_screens = &screens;
    m_ownScreens.reset();
}

NativeOverlayWindow::~NativeOverlayWindow()
{
    dropUpload();
    m_context.detach();
    delete m_surface;
    delete m_opaque;
}

void NativeOverlayWindow::compositorChanged(bool active)
{
    if (m_path != Path::X11)
        return;
    m_composited = active;
    if (!active)
        dropUpload();
    // Without a compositor the transparent window kept mapped between flashes turns black: take it
    // down now, not at the next flash. A picture on screen goes at its time, by the path without one.
    if (!active && m_surface && m_surface->isVisible() && !m_onScreen)
        m_surface->hide();
}

bool NativeOverlayWindow::compositorActive()
{
    xcb_connection_t *c = X11::connection();
    if (!c)
        return true;
    const xcb_atom_t selection = compositorSelection(c);
    if (selection == XCB_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    free(owner);
    return active;
}

OverlaySurface *NativeOverlayWindow::surface()
{
    QPointer<OverlaySurface> &slot = m_composited ? m_surface : m_opaque;
    if (!slot)
        slot = new OverlaySurface(this, m_composited);
    return slot;
}

void NativeOverlayWindow::newContext()
{
    m_context.detach();
    m_context =
        DrawingContext::create(m_rect.size(), m_screens->current().visiblePart(m_rect),
                               [this](const QImage &pixels, QRect visible) { present(pixels, visible); });
}

int NativeOverlayWindow::Create(int left, int top, int width, int height)
{
    m_rect = QRect(left, top, std::max(width, 0), std::max(height, 0));
    m_created = true;
    m_shown = false;
    refreshCompositorState();
    // A compositor that went away leaves a mapped transparent window showing black: take it down.
    if (!m_composited && m_surface && m_surface->isVisible() && !m_onScreen)
        m_surface->hide();
    newContext();
    return (width > 0 && height > 0) ? 0 : 1;
}

void NativeOverlayWindow::InstallEventHandler()
{
    m_eventsInstalled = true;
}

void NativeOverlayWindow::AttachToWindow(QWidget *window, bool)
{
    // The overlay belongs above every application, so it stays a window of its own; the parent only
    // decides its lifetime.
    if (window)
        connect(window, &QObject::destroyed, this, &NativeOverlayWindow::Close);
}

void NativeOverlayWindow::Show()
{
    if (!m_created)
        return;
    m_shown = true;
    // Under a compositor the window stays mapped and transparent over the whole desktop between
    // flashes, so that showing a picture is only a repaint of its rectangle. Without one it is mapped
    // only with something to show.
    if (m_composited && m_path == Path::X11)
        coverDesktop(surface());
}

void NativeOverlayWindow::refreshCompositorState()
{
    // Told by the watch when it changes; asked of the X server (a round trip) only without it.
    if (m_path == Path::X11 && !m_watch->watching())
        m_composited = compositorActive();
}

void NativeOverlayWindow::mapAhead()
{
    refreshCompositorState();
    if (m_path == Path::XWayland)
        surface()->winId(); // made, not mapped: pixels can be sent to it ahead
    else if (m_composited && m_path == Path::X11)
        coverDesktop(surface());
}

void NativeOverlayWindow::leaveDesktop()
{
    if (m_onScreen)
        return;
    dropUpload();
    for (OverlaySurface *s : {m_surface.data(), m_opaque.data()})
        if (s && s->isVisible())
            s->hide();
    if (xcb_connection_t *c = X11::connection())
        xcb_flush(c);
}

bool NativeOverlayWindow::mapped() const
{
    return (m_surface && m_surface->isVisible()) || (m_opaque && m_opaque->isVisible());
}

void NativeOverlayWindow::Hide()
{
    m_shown = false;
    if (m_onScreen)
        takeOffScreen();
}

void NativeOverlayWindow::Close()
{
    m_created = false;
    m_shown = false;
    m_context.detach();
    m_context = DrawingContext();
    if (m_onScreen)
        takeOffScreen();
}

void NativeOverlayWindow::coverDesktop(OverlaySurface *s)
{
    const QRect cover = desktopCover(m_screens->current());
    if (s->isVisible() && s->geometry() == cover)
        return;
    s->setFrame(QImage());
    s->setGeometry(cover);
    s->show();
    s->waitExposed();
    setInputArea(s, QRect());
}

void NativeOverlayWindow::setIgnoreClicks(bool ignore)
{
    m_ignoreClicks = ignore;
    if (m_presenting && m_onScreen)
        acceptClicks(m_presenting, !ignore);
}

void NativeOverlayWindow::acceptClicks(OverlaySurface *s, bool accept)
{
    // The translucent window covers the desktop: it takes clicks over its picture only.
    if (s->translucent())
        setInputArea(s, accept ? m_screens->current().toDevice(s->frameRect()) : QRect());
    else
        s->setTransparentForInput(!accept);
}

void NativeOverlayWindow::setLeft(int left)
{
    m_rect.moveLeft(left);
    applyGeometry();
}

void NativeOverlayWindow::setTop(int top)
{
    m_rect.moveTop(top);
    applyGeometry();
}

void NativeOverlayWindow::setWidth(int width)
{
    if (width == m_rect.width())
        return;
    m_rect.setWidth(std::max(width, 0));
    newContext();
    applyGeometry();
}

void NativeOverlayWindow::setHeight(int height)
{
    if (height == m_rect.height())
        return;
    m_rect.setHeight(std::max(height, 0));
    newContext();
    applyGeometry();
}

void NativeOverlayWindow::applyGeometry()
{
    if (m_presenting && m_onScreen && m_presenting->translucent() && m_path == Path::X11) {
        // The picture moves within the window.
        const QRect before = m_presenting->frameRect();
        const ScreenMap map = m_screens->current();
        placeFrame(m_presenting, m_presenting->frame(),
                   map.toGlobal(map.visiblePart(m_rect).translated(m_rect.topLeft())), map);
        m_presenting->repaint(before | m_presenting->frameRect());
        acceptClicks(m_presenting, !m_ignoreClicks);
        return;
    }
    if (m_presenting && m_onScreen) {
        const ScreenMap map = m_screens->current();
        m_presenting->move(
            map.logicalCover(map.toGlobal(map.visiblePart(m_rect).translated(m_rect.topLeft()))).topLeft());
    }
}

bool NativeOverlayWindow::MouseDown(double, double, int, int, int)
{
    return false;
}

bool NativeOverlayWindow::MouseUp(double, double, int, int, int)
{
    return false;
}

bool NativeOverlayWindow::MouseMoved(double, double, int, double, double)
{
    return false;
}

bool NativeOverlayWindow::MouseDragged(double, double, int, double, double, int)
{
    return false;
}

qint64 NativeOverlayWindow::nsecsSincePresented() const
{
    return m_presentedAt.isValid() ? m_presentedAt.nsecsElapsed() : -1;
}

qint64 NativeOverlayWindow::nsecsToHide() const
{
    constexpr qint64 kMostNs = 1'000'000;
    const int known = std::min(m_hides, int(m_hideNs.size()));
    if (known == 0)
        return 0;
    std::vector<qint64> last(m_hideNs.begin(), m_hideNs.begin() + known);
    std::sort(last.begin(), last.end());
    return std::min(last[size_t(known / 2)], kMostNs);
}

void NativeOverlayWindow::present(const QImage &pixels, QRect visible)
{
    if (!m_created || !m_shown)
        return;
    if (!m_context.hasContent() || visible.isEmpty()) {
        if (m_onScreen)
            takeOffScreen();
        return;
    }
    const ScreenMap map = m_screens->current();
    const QRect onScreen = map.toGlobal(visible.translated(m_rect.topLeft()));
    if (m_path == Path::LayerShell) {
        m_presentedFromUpload = m_layer->prepared(pixels);
        if (!m_layer->show(pixels, onScreen.topLeft() - map.screenOrigin))
            return;
        m_presentedAt.start();
        m_onScreen = true;
        emit presented();
        return;
    }
    OverlaySurface *s = surface();
    m_presenting = s;
    if (m_path == Path::XWayland) {
        // A window of its own size, which starts and ends on whole logical pixels; mapped now.
        const QRect window = map.logicalCover(onScreen);
        QImage frame = pixels;
        frame.setDevicePixelRatio(map.ratio);
        s->setFrame(frame, QPointF(onScreen.topLeft() - map.toDevice(window).topLeft()) / map.ratio);
        if (s->geometry() != window)
            s->setGeometry(window);
        const int paintsBefore = s->paints();
        if (!s->isVisible()) {
            s->show();
            s->waitExposed();
        }
        s->raise();
        m_presentedFromUpload = copyUploaded(s, pixels, onScreen.topLeft() - map.toDevice(window).topLeft());
        if (!m_presentedFromUpload && s->paints() == paintsBefore)
            s->repaint();
    } else if (s->translucent()) {
        // Drawn one to one on device pixels, where it lies within the window over the desktop.
        coverDesktop(s);
        QImage frame = pixels;
        frame.setDevicePixelRatio(map.ratio);
        placeFrame(s, frame, onScreen, map);
        s->raise();
        // Qt keeps the frame all the same, for a repaint the window system might ask for.
        m_presentedFromUpload =
            copyUploaded(s, pixels, onScreen.topLeft() - map.toDevice(s->geometry()).topLeft());
        if (!m_presentedFromUpload)
            s->repaint(s->frameRect());
    } else {
        m_presentedFromUpload = false;
        // A window of its own size, which starts and ends on whole logical pixels: under a scale
        // factor it may be a pixel larger than the picture, that pixel showing what lies below.
        const QRect window = map.logicalCover(onScreen);
        const QRect windowPixels = map.toDevice(window);
        QImage frame = pixels;
        if (windowPixels != onScreen) {
            frame = QImage(windowPixels.size(), QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(onScreen.topLeft() - windowPixels.topLeft(), pixels);
        }
        // The window is not over this area now, so the capture is what lies below it. The picture is
        // blended straight onto the captured pixels, opaque as the window is; an opaque picture that
        // fills the window needs none.
        QElapsedTimer clock;
        clock.start();
        const bool opaque = frame.format() == QImage::Format_RGB32;
        QImage below = opaque ? QImage() : screenPixels(windowPixels);
        if (!below.isNull() && below.size() == frame.size()) {
            QPainter p(&below);
            p.drawImage(0, 0, frame);
            p.end();
            frame = below;
        }
        m_captureNs = clock.nsecsElapsed();
        frame.setDevicePixelRatio(map.ratio);
        s->setFrame(frame);
        if (s->geometry() != window)
            s->setGeometry(window);
        const int paintsBefore = s->paints();
        if (!s->isVisible()) {
            s->show();
            s->waitExposed();
        }
        s->raise();
        // Mapping the window has already painted the frame; a second upload of it would only hold
        // the picture on screen while the on-screen time has not yet begun.
        if (s->paints() == paintsBefore)
            s->repaint();
    }
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    m_presentedAt.start();
    m_onScreen = true;
    emit presented();
    // Not time-critical: where clicks land follows after the pixels.
    acceptClicks(s, !m_ignoreClicks);
}

void NativeOverlayWindow::takeOffScreen()
{
    m_onScreen = false;
    if (m_path == Path::LayerShell) {
        QElapsedTimer clock;
        clock.start();
        m_layer->hide();
        m_hideNs[size_t(m_hides++ % int(m_hideNs.size()))] = clock.nsecsElapsed();
        return;
    }
    OverlaySurface *s = m_presenting;
    if (!s)
        return;
    QElapsedTimer clock;
    clock.start();
    const QRect shown = s->frameRect();
    s->setFrame(QImage());
    if (s->translucent() && m_composited && s->isVisible() && m_path == Path::X11) {
        // Uploading a transparent frame as large as the picture would keep it on screen for
        // milliseconds longer; the X server clears the window itself in a fraction of one. Qt's
        // copy of the pixels is made transparent afterwards, outside the flash.
        if (!clearOnServer(s, m_screens->current().toDevice(shown)))
            s->repaint(shown);
        s->update(shown);
    } else {
        s->hide();
    }
    QGuiApplication::sync();
    m_hideNs[size_t(m_hides++ % int(m_hideNs.size()))] = clock.nsecsElapsed();
    acceptClicks(s, false);
    // Shown, or made for a flash that did not show it: the next one is sent after this flash.
    dropUpload();
}

void NativeOverlayWindow::uploadAhead(const QImage &pixels)
{
    if (m_path == Path::LayerShell) {
        m_layer->prepare(pixels);
        return;
    }
    dropUpload();
    xcb_connection_t *c = X11::connection();
    refreshCompositorState();
    // Under XWayland the window is made but mapped only at the flash.
    const bool ready =
        m_surface &&
        (m_path == Path::XWayland ? m_surface->testAttribute(Qt::WA_WState_Created) : m_surface->isVisible());
    if (!c || !m_composited || !ready || pixels.isNull() || pixels.depth() != 32 || pixels.width() > 32767 ||
        pixels.height() > 32767)
        return;
    // The image's bytes go as they are: only where the server reads 32-bit pixels as this machine
    // writes them, into a window of 32 bits.
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return;
    const auto window = xcb_window_t(m_surface->winId());
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const bool deep = geometry && geometry->depth == 32;
    free(geometry);
    if (!deep)
        return;
    const auto width = uint16_t(pixels.width());
    const auto height = uint16_t(pixels.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // Checked: a server short of memory refuses it, and the flash then draws as it always did.
    if (xcb_generic_error_t *error =
            xcb_request_check(c, xcb_create_pixmap_checked(c, 32, pixmap, window, width, height))) {
        free(error);
        return;
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_upload = {pixmap, gc, pixels, 0, pixels.cacheKey(), pixels.size()};
    uploadBand();
}

void NativeOverlayWindow::uploadBand()
{
    xcb_connection_t *c = m_upload.pixmap ? X11::connection() : nullptr;
    const QImage &pixels = m_upload.source;
    if (!c || pixels.isNull())
        return;
    // A quarter of a megabyte at a time: a millisecond or so of the server's time.
    constexpr qsizetype kBandBytes = 256 * 1024;
    const qsizetype line = pixels.bytesPerLine();
    const qsizetype most = std::min(kBandBytes, qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64);
    const int y = m_upload.sentRows;
    const int rows = std::min(int(std::max<qsizetype>(1, most / line)), pixels.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_upload.pixmap, m_upload.gc, uint16_t(pixels.width()),
                  uint16_t(rows), 0, int16_t(y), 0, 32, uint32_t(rows * line), pixels.constScanLine(y));
    xcb_flush(c);
    m_upload.sentRows += rows;
    if (m_upload.sentRows < pixels.height())
        m_uploadStep.start(0);
    else
        m_upload.source = QImage(); // all on the server now
}

bool NativeOverlayWindow::copyUploaded(OverlaySurface *s, const QImage &pixels, QPoint at)
{
    xcb_connection_t *c = X11::connection();
    if (!c || !m_upload.pixmap || m_upload.sentRows < m_upload.size.height() ||
        m_upload.key != pixels.cacheKey() || m_upload.size != pixels.size())
        return false;
    xcb_copy_area(c, m_upload.pixmap, xcb_window_t(s->winId()), m_upload.gc, 0, 0, int16_t(at.x()),
                  int16_t(at.y()), uint16_t(pixels.width()), uint16_t(pixels.height()));
    return true;
}

void NativeOverlayWindow::dropUpload()
{
    xcb_connection_t *c = m_upload.pixmap ? X11::connection() : nullptr;
    if (c) {
        xcb_free_gc(c, m_upload.gc);
        xcb_free_pixmap(c, m_upload.pixmap);
        xcb_flush(c);
    }
    m_uploadStep.stop();
    m_upload = Upload();
}

bool NativeOverlayWindow::clearOnServer(OverlaySurface *s, const QRect &area)
{
    xcb_connection_t *c = X11::connection();
    if (!c)
        return false;
    const auto window = xcb_window_t(s->winId());
    // Fully transparent in the window's 32-bit visual. The background goes back to none at once: were
    // the compositor to stop, a window mapped later would show that pixel, black, until painted.
    const uint32_t transparent = 0;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &transparent);
    // Only the picture's rectangle: clearing the whole window would make the compositor repaint the
    // whole screen, which holds the picture up for milliseconds.
    if (area.isEmpty())
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    else
        xcb_clear_area(c, 0, window, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                       uint16_t(area.height()));
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
    return true;
}

} // namespace vantrel
