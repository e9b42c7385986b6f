#include "XWaylandPresenter.h"

#include "NativeOverlayWindow.h"
#include "OverlaySurface.h"
#include "ScreenWatch.h"

#include <QGuiApplication>

namespace vantrel {

XWaylandPresenter::XWaylandPresenter(NativeOverlayWindow &owner) : SurfacePresenter(owner, true) {}

Presenter::Shown XWaylandPresenter::present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map)
{
    OverlaySurface *s = surface();
    // A window of its own size, which starts and ends on whole logical pixels; mapped now.
    const QRect window = map.logicalCover(onScreen);
    QImage frame = pixels;
    frame.setDevicePixelRatio(map.ratio);
    s->setFrame(frame, QPointF(onScreen.topLeft() - map.toDevice(window).topLeft()) / map.ratio);
    const bool painted = mapAt(window);
    Shown shown;
    shown.fromUpload = m_upload.copy(s->winId(), pixels, onScreen.topLeft() - map.toDevice(window).topLeft());
    if (!shown.fromUpload && !painted)
        s->repaint();
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    shown.onScreen = true;
    return shown;
}

qint64 XWaylandPresenter::takeDown()
{
    const qint64 took = unmap();
    if (took < 0)
        return took;
    X11Overlay::setInputArea(m_surface->windowHandle(), QRect());
    // Shown, or made for a flash that did not show it: the next one is sent after this flash.
    m_upload.drop();
    return took;
}

void XWaylandPresenter::uploadAhead(const QImage &pixels)
{
    m_upload.drop();
    // The window is made but mapped only at the flash.
    if (m_surface && m_surface->testAttribute(Qt::WA_WState_Created))
        m_upload.send(pixels, m_surface->winId());
}

void XWaylandPresenter::mapAhead()
{
    surface()->winId(); // made, not mapped: pixels can be sent to it ahead
}

void XWaylandPresenter::leaveDesktop()
{
    m_upload.drop();
    SurfacePresenter::leaveDesktop();
}

void XWaylandPresenter::setClicksThrough(bool through)
{
    if (m_surface)
        X11Overlay::setInputArea(m_surface->windowHandle(),
                                 through ? QRect()
                                         : m_owner.screens().current().toDevice(m_surface->frameRect()));
}

} // namespace vantrel
