#include "OpaquePresenter.h"

#include "OverlaySurface.h"
#include "core/ScreenMap.h"
#include "platform/X11Overlay.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

namespace vantrel {

OpaquePresenter::OpaquePresenter(NativeOverlayWindow &owner) : m_owner(owner) {}

OpaquePresenter::~OpaquePresenter()
{
    delete m_surface;
}

Presenter::Shown OpaquePresenter::present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map)
{
    if (!m_surface)
        m_surface = new OverlaySurface(&m_owner, false);
    OverlaySurface *s = m_surface;
    Shown shown;
    // A window of its own size, which starts and ends on whole logical pixels: under a scale factor it
    // may be a pixel larger than the picture, that pixel showing what lies below.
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
    QImage below = opaque ? QImage() : X11Overlay::screenPixels(windowPixels);
    if (!below.isNull() && below.size() == frame.size()) {
        QPainter p(&below);
        p.drawImage(0, 0, frame);
        p.end();
        frame = below;
    }
    shown.captureNs = clock.nsecsElapsed();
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
    // Mapping the window has already painted the frame; a second upload of it would only hold the
    // picture on screen while the on-screen time has not yet begun.
    if (s->paints() == paintsBefore)
        s->repaint();
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    shown.onScreen = true;
    return shown;
}

qint64 OpaquePresenter::takeDown()
{
    OverlaySurface *s = m_surface;
    if (!s)
        return -1;
    QElapsedTimer clock;
    clock.start();
    s->setFrame(QImage());
    s->hide();
    QGuiApplication::sync();
    const qint64 took = clock.nsecsElapsed();
    s->setTransparentForInput(true);
    return took;
}

void OpaquePresenter::move(const QRect &onScreen, const ScreenMap &map)
{
    if (m_surface)
        m_surface->move(map.logicalCover(onScreen).topLeft());
}

void OpaquePresenter::leaveDesktop()
{
    if (m_surface && m_surface->isVisible())
        m_surface->hide();
}

bool OpaquePresenter::mapped() const
{
    return m_surface && m_surface->isVisible();
}

void OpaquePresenter::setClicksThrough(bool through)
{
    if (m_surface)
        m_surface->setTransparentForInput(through);
}

} // namespace vantrel
