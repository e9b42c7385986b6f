#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <functional>

class QWindow;

namespace vantrel {

// What the overlay's X11 windows ask of the X server directly, beside Qt. Off X11 each does nothing,
// or what Qt can do instead.
namespace X11Overlay {

// Someone owns _NET_WM_CM_S0. Off X11 per-pixel alpha is taken to work.
bool compositorActive();
// Where clicks land on `window`: only `area` (device pixels of the window), or nowhere when it is empty.
void setInputArea(QWindow *window, const QRect &area);
// The screen's pixels in `area` (global device pixels), read straight from the X server so that no
// scaling of Qt's stands between them and the picture composed over them.
QImage screenPixels(const QRect &area);
// Clears `area` (device pixels; the whole window when empty) of a 32-bit window to transparent on the
// server, which is much quicker than uploading transparent pixels. False off X11.
bool clearToTransparent(quintptr window, const QRect &area);
// What was asked of the server through Qt's connection sent now.
void flush();

} // namespace X11Overlay

// Tells when the compositor's selection changes hands: a compositor started or went away.
class CompositorWatch : public QAbstractNativeEventFilter
{
public:
    explicit CompositorWatch(std::function<void(bool)> changed);
    CompositorWatch(const CompositorWatch &) = delete;
    CompositorWatch &operator=(const CompositorWatch &) = delete;

    // Whether selection changes are reported here; if not, the owner must be asked each time.
    bool watching() const { return m_notify != 0; }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

private:
    std::function<void(bool)> m_changed;
    uint8_t m_notify = 0;
    quint32 m_selection = 0;
};

// Pixels sent ahead to the X server: a pixmap of a 32-bit window's depth, sent a band at a time so
// that the event loop never waits long for the server, then copied into the window at the flash.
class ServerUpload
{
public:
    ServerUpload();
    ~ServerUpload();
    ServerUpload(const ServerUpload &) = delete;
    ServerUpload &operator=(const ServerUpload &) = delete;

    // Starts sending `pixels` for `window`, replacing what was sent before; nothing where it cannot
    // work (off X11, a window not of 32 bits, another byte order, a server short of memory).
    void send(const QImage &pixels, quintptr window);
    // Whether all of them are on the server.
    bool complete() const { return m_pixmap && m_sentRows >= m_size.height(); }
    // Copies them to `at` in `window`, if they are `pixels` and all sent; whether it did.
    bool copy(quintptr window, const QImage &pixels, QPoint at);
    void drop();

private:
    void sendBand();

    quint32 m_pixmap = 0, m_gc = 0;
    QImage m_source;
    int m_sentRows = 0;
    qint64 m_key = 0;
    QSize m_size;
    QTimer m_step;
};

} // namespace vantrel
