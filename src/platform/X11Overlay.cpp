/*
 * Talks to the X server through xcb for the overlay's windows, on the connection from
 * X11::connection(), and does nothing, or what Qt can do, when there is none. The free functions
 * look for a compositor, shape where clicks land, read the screen and clear a window.
 * CompositorWatch turns selection events into a callback. ServerUpload holds a picture in a server
 * pixmap: send() puts the first band, a timer drives sendBand() for the rest, and copy() succeeds
 * only once complete() holds for that same picture. Requests are buffered, so most paths end in a
 * flush.
 */
#include "X11Overlay.h"

#include "X11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace vantrel {

namespace {

xcb_atom_t compositorSelection(xcb_connection_t *c)
{
    return X11::atom(c, QByteArrayLiteral("_NET_WM_CM_S0"));
}

} // namespace

bool X11Overlay::compositorActive()
{
    xcb_connection_t *c = X11::connection();
    if (!c)
        return true;
    const xcb_atom_t selection = compositorSelection(c);
    if (selection == XCB_NONE)
        return false;
    // A round trip. A failed request gives a null reply, which counts as no compositor.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    free(owner);
    return active;
}

void X11Overlay::setInputArea(QWindow *window, const QRect &area)
{
    xcb_connection_t *c = X11::connection();
    if (!c) {
        // Qt's flag is all or nothing: without X, a non-empty area leaves the whole window taking
        // input.
        if (window)
            window->setFlag(Qt::WindowTransparentForInput, area.isEmpty());
        return;
    }
    if (!window)
        return;
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    // A negative size would wrap in the unsigned field, -1 becoming 65535, hence the floor at 0.
    const xcb_rectangle_t r{int16_t(area.x()), int16_t(area.y()), uint16_t(std::max(area.width(), 0)),
                            uint16_t(std::max(area.height(), 0))};
    // Zero rectangles make an empty region, so no click lands. Passing no region at all would
    // instead give the window back its default shape.
    xcb_xfixes_create_region(c, region, area.isEmpty() ? 0 : 1, &r);
    constexpr uint8_t kInputShape = 2; // the X shape extension's input kind
    xcb_xfixes_set_window_shape_region(c, xcb_window_t(window->winId()), kInputShape, 0, 0, region);
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

QImage X11Overlay::screenPixels(const QRect &area)
{
    if (xcb_connection_t *c = X11::connection()) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, X11::root(c), int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            &error);
        free(error);
        // The length test proves four bytes a pixel and no row padding: 100 by 50 must give 20000
        // bytes. On success the image owns the reply and frees it with its last shared copy;
        // otherwise it is freed below. An area reaching off the screen makes the request fail, and
        // the result is a null image.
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

bool X11Overlay::clearToTransparent(quintptr id, const QRect &area)
{
    xcb_connection_t *c = X11::connection();
    if (!c)
        return false;
    const auto window = xcb_window_t(id);
    // Fully transparent in the window's 32-bit visual. The background goes back to none at once: were
    // the compositor to stop, a window mapped later would show that pixel, black, until painted.
    const uint32_t transparent = 0;
    // Clearing paints the window's background, so the pixel has to be set first. In the clear
    // itself, a width and height of 0 reach to the window's far edges.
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

void X11Overlay::flush()
{
    if (xcb_connection_t *c = X11::connection())
        xcb_flush(c);
}

CompositorWatch::CompositorWatch(std::function<void(bool)> changed) : m_changed(std::move(changed))
{
    xcb_connection_t *c = X11::connection();
    const xcb_query_extension_reply_t *xfixes = c ? xcb_get_extension_data(c, &xcb_xfixes_id) : nullptr;
    if (!xfixes || !xfixes->present)
        return;
    // The server assigns extension event numbers at run time, so the code is an offset from its
    // base. The early return above leaves 0, which watching() reports as not watching.
    m_notify = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    m_selection = compositorSelection(c);
    // The version must be agreed on this connection before any other request of the extension.
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    // The last two masks catch a compositor that dies without giving up the selection.
    xcb_xfixes_select_selection_input(c, X11::root(c), m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool CompositorWatch::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (m_notify == 0 || type != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks an event sent by another client: 215 and 87 are both event 87.
    if ((event->response_type & 0x7f) != m_notify)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection == m_selection)
        m_changed(notify->owner != XCB_NONE);
    // Matched events too are passed on to Qt.
    return false;
}

ServerUpload::ServerUpload()
{
    m_step.setSingleShot(true);
    QObject::connect(&m_step, &QTimer::timeout, [this] { sendBand(); });
}

ServerUpload::~ServerUpload()
{
    drop();
}

void ServerUpload::send(const QImage &pixels, quintptr id)
{
    // Dropped before any check, so that a refused picture leaves nothing for copy() to find.
    drop();
    xcb_connection_t *c = X11::connection();
    if (!c || pixels.isNull() || pixels.depth() != 32 || pixels.width() > 32767 || pixels.height() > 32767)
        return;
    // The image's bytes go as they are: only where the server reads 32-bit pixels as this machine
    // writes them, into a window of 32 bits.
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return;
    const auto window = xcb_window_t(id);
    // The depths must agree, since the server copies only between drawables of equal depth.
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
    // Otherwise each copy with this context would send an exposure event back.
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_pixmap = pixmap;
    m_gc = gc;
    // Shares the pixels rather than copying them, and keeps them alive until the last band.
    m_source = pixels;
    m_sentRows = 0;
    // Copies of an image share this key and a changed image gets a new one, so copy() can
    // recognise the picture without comparing pixels.
    m_key = pixels.cacheKey();
    m_size = pixels.size();
    sendBand();
}

void ServerUpload::sendBand()
{
    xcb_connection_t *c = m_pixmap ? X11::connection() : nullptr;
    const QImage &pixels = m_source;
    if (!c || pixels.isNull())
        return;
    // A quarter of a megabyte at a time: a millisecond or so of the server's time.
    constexpr qsizetype kBandBytes = 256 * 1024;
    const qsizetype line = pixels.bytesPerLine();
    // The server's limit counts units of four bytes; 64 bytes are left for the request's header.
    // With a limit of 65535 units, that is 262076 bytes: a picture 1920 wide has lines of 7680
    // bytes, so 34 rows go in a band, and 1080 rows take 32 bands, the last of 26.
    const qsizetype most = std::min(kBandBytes, qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64);
    const int y = m_sentRows;
    const int rows = std::min(int(std::max<qsizetype>(1, most / line)), pixels.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc, uint16_t(pixels.width()), uint16_t(rows), 0,
                  int16_t(y), 0, 32, uint32_t(rows * line), pixels.constScanLine(y));
    xcb_flush(c);
    m_sentRows += rows;
    // A zero timeout lets the event loop handle what is waiting before the next band.
    if (m_sentRows < pixels.height())
        m_step.start(0);
    else
        m_source = QImage(); // all on the server now
}

bool ServerUpload::copy(quintptr window, const QImage &pixels, QPoint at)
{
    xcb_connection_t *c = X11::connection();
    if (!c || !complete() || m_key != pixels.cacheKey() || m_size != pixels.size())
        return false;
    // Only queued here: it goes out with the connection's next flush, such as X11Overlay::flush().
    xcb_copy_area(c, m_pixmap, xcb_window_t(window), m_gc, 0, 0, int16_t(at.x()), int16_t(at.y()),
                  uint16_t(pixels.width()), uint16_t(pixels.height()));
    return true;
}

void ServerUpload::drop()
{
    xcb_connection_t *c = m_pixmap ? X11::connection() : nullptr;
    if (c) {
        xcb_free_gc(c, m_gc);
        xcb_free_pixmap(c, m_pixmap);
        xcb_flush(c);
    }
    m_step.stop();
    // The zero pixmap is what makes complete() false: the empty size below has height -1, which 0
    // sent rows would satisfy. It also makes a second drop() harmless.
    m_pixmap = m_gc = 0;
    m_source = QImage();
    m_sentRows = 0;
    m_key = 0;
    m_size = QSize();
}

} // namespace vantrel
