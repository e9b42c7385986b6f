#include "CompositedPresenter.h"

#include "NativeOverlayWindow.h"
#include "OverlaySurface.h"
#include "ScreenWatch.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace vantrel {

namespace {

// The whole desktop in logical pixels: where the translucent window lies, once and for all, so that a
// flash only repaints the picture's rectangle (a window resized for each picture makes Qt allocate
// its pixels anew, which costs a flash tens of milliseconds).
QRect desktopCover(const ScreenMap &map)
{
    return map.desktop.isEmpty() ? QRect(0, 0, 1, 1) : map.logicalCover(map.desktop);
}

// `frame` drawn one to one on the device pixels `onScreen`, within the window over the desktop.
void placeFrame(OverlaySurface *s, const QImage &frame, const QRect &onScreen, const ScreenMap &map)
{
    s->setFrame(frame, QPointF(onScreen.topLeft() - map.toDevice(s->geometry()).topLeft()) / map.ratio);
}

} // namespace

CompositedPresenter::CompositedPresenter(NativeOverlayWindow &owner) : SurfacePresenter(owner, true) {}

void CompositedPresenter::coverDesktop()
{
    coverDesktop(m_owner.screens().current());
}

void CompositedPresenter::coverDesktop(const ScreenMap &map)
{
    if (!m_composited)
        return;
    OverlaySurface *s = surface();
    const QRect cover = desktopCover(map);
    if (s->isVisible() && s->geometry() == cover)
        return;
    s->setFrame(QImage());
    s->setGeometry(cover);
    s->show();
    s->waitExposed();
    X11Overlay::setInputArea(s->windowHandle(), QRect());
}

Presenter::Shown CompositedPresenter::present(const QImage &pixels, const QRect &onScreen,
                                              const ScreenMap &map)
{
    OverlaySurface *s = surface();
    // Drawn one to one on device pixels, where it lies within the window over the desktop.
    coverDesktop(map);
    QImage frame = pixels;
    frame.setDevicePixelRatio(map.ratio);
    placeFrame(s, frame, onScreen, map);
    s->raise();
    // Qt keeps the frame all the same, for a repaint the window system might ask for.
    Shown shown;
    shown.fromUpload =
        m_upload.copy(s->winId(), pixels, onScreen.topLeft() - map.toDevice(s->geometry()).topLeft());
    if (!shown.fromUpload)
        s->repaint(s->frameRect());
    // Only once the window system has taken the pixels does the on-screen time begin.
    QGuiApplication::sync();
    m_showing = shown.onScreen = true;
    return shown;
}

qint64 CompositedPresenter::takeDown()
{
    OverlaySurface *s = m_surface;
    m_showing = false;
    if (!s)
        return -1;
    QElapsedTimer clock;
    clock.start();
    const QRect shown = s->frameRect();
    s->setFrame(QImage());
    if (m_composited && s->isVisible()) {
        // Uploading a transparent frame as large as the picture would keep it on screen for
        // milliseconds longer; the X server clears the window itself in a fraction of one. Qt's
        // copy of the pixels is made transparent afterwards, outside the flash.
        if (!X11Overlay::clearToTransparent(s->winId(), m_owner.screens().current().toDevice(shown)))
            s->repaint(shown);
        s->update(shown);
    } else {
        // The compositor went while the picture was up: without it the window would turn black.
        s->hide();
    }
    QGuiApplication::sync();
    const qint64 took = clock.nsecsElapsed();
    X11Overlay::setInputArea(s->windowHandle(), QRect());
    // Shown, or made for a flash that did not show it: the next one is sent after this flash.
    m_upload.drop();
    return took;
}

void CompositedPresenter::move(const QRect &onScreen, const ScreenMap &map)
{
    OverlaySurface *s = m_surface;
    if (!s)
        return;
    // The picture moves within the window.
    const QRect before = s->frameRect();
    placeFrame(s, s->frame(), onScreen, map);
    s->repaint(before | s->frameRect());
    applyClicks();
}

void CompositedPresenter::uploadAhead(const QImage &pixels)
{
    m_upload.drop();
    if (m_composited && m_surface && m_surface->isVisible())
        m_upload.send(pixels, m_surface->winId());
}

void CompositedPresenter::leaveDesktop()
{
    m_upload.drop();
    SurfacePresenter::leaveDesktop();
}

void CompositedPresenter::setClicksThrough(bool through)
{
    m_clicksThrough = through;
    applyClicks();
}

void CompositedPresenter::applyClicks()
{
    // The window covers the desktop: it takes clicks over its picture only.
    if (m_surface)
        X11Overlay::setInputArea(
            m_surface->windowHandle(),
            m_clicksThrough ? QRect() : m_owner.screens().current().toDevice(m_surface->frameRect()));
}

void CompositedPresenter::sessionChanged(Session session)
{
    m_composited = session == Session::X11Composited;
    if (m_composited)
        return;
    m_upload.drop();
    // Without a compositor the transparent window kept mapped between flashes turns black: taken down
    // now, not at the next flash. A picture on the screen goes at its time.
    if (m_surface && m_surface->isVisible() && !m_showing)
        m_surface->hide();
}

} // namespace vantrel
