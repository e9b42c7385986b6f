#include "OpaquePresenter.h"

#include "OverlaySurface.h"
#include "core/ScreenMap.h"
#include "platform/X11Overlay.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

namespace vantrel {

OpaquePresenter::OpaquePresenter(NativeOverlayWindow &owner) : SurfacePresenter(owner, false) {}

Presenter::Shown OpaquePresenter::present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map)
{
    OverlaySurface *s = surface();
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
    // Mapping the window may have painted the frame already; a second upload of it would only hold the
    // picture on screen while the on-screen time has not yet begun.
    if (!mapAt(window))
        s->repaint();
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    shown.onScreen = true;
    return shown;
}

qint64 OpaquePresenter::takeDown()
{
    const qint64 took = unmap();
    if (took >= 0)
        m_surface->setTransparentForInput(true);
    return took;
}

void OpaquePresenter::setClicksThrough(bool through)
{
    if (m_surface)
        m_surface->setTransparentForInput(through);
}

} // namespace vantrel
