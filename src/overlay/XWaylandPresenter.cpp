#include "XWaylandPresenter.h"

#include "NativeOverlayWindow.h"
#include "OverlaySurface.h"
#include "ScreenWatch.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace vantrel {

XWaylandPresenter::XWaylandPresenter(NativeOverlayWindow &owner) : m_owner(owner) {}

XWaylandPresenter::~XWaylandPresenter()
{
    m_upload.drop();
    delete m_surface;
}

OverlaySurface *XWaylandPresenter::surface()
{
    if (!m_surface)
        m_surface = new OverlaySurface(&m_owner, true);
    return m_surface;
}

Presenter::Shown XWaylandPresenter::present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map)
{
    OverlaySurface *s = surface();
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
    Shown shown;
    shown.fromUpload = m_upload.copy(s->winId(), pixels, onScreen.topLeft() - map.toDevice(window).topLeft());
    if (!shown.fromUpload && s->paints() == paintsBefore)
        s->repaint();
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    shown.onScreen = true;
    return shown;
}

qint64 XWaylandPresenter::takeDown()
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
    X11Overlay::setInputArea(s->windowHandle(), QRect());
    // Shown, or made for a flash that did not show it: the next one is sent after this flash.
    m_upload.drop();
    return took;
}

void XWaylandPresenter::move(const QRect &onScreen, const ScreenMap &map)
{
    if (m_surface)
        m_surface->move(map.logicalCover(onScreen).topLeft());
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
    if (m_surface && m_surface->isVisible())
        m_surface->hide();
}

bool XWaylandPresenter::mapped() const
{
    return m_surface && m_surface->isVisible();
}

void XWaylandPresenter::setClicksThrough(bool through)
{
    if (m_surface)
        X11Overlay::setInputArea(m_surface->windowHandle(),
                                 through ? QRect()
                                         : m_owner.screens().current().toDevice(m_surface->frameRect()));
}

} // namespace vantrel
