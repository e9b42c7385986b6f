/*
 * Keeps one Qt window for the presenters built on it, created by the first call that needs it and
 * reused between pictures. mapAt() places and shows it, and unmap() empties and hides it without
 * destroying it. The other methods leave a window that was never made alone.
 */
#include "SurfacePresenter.h"

#include "OverlaySurface.h"
#include "core/ScreenMap.h"

#include <QElapsedTimer>
#include <QGuiApplication>

namespace vantrel {

SurfacePresenter::SurfacePresenter(NativeOverlayWindow &owner, bool translucent)
    : m_owner(owner), m_translucent(translucent)
{}

SurfacePresenter::~SurfacePresenter()
{
    delete m_surface;
}

OverlaySurface *SurfacePresenter::surface()
{
    if (!m_surface)
        m_surface = new OverlaySurface(&m_owner, m_translucent);
    return m_surface;
}

bool SurfacePresenter::mapAt(const QRect &window)
{
    OverlaySurface *s = surface();
    if (s->geometry() != window)
        s->setGeometry(window);
    // Compared after showing, this tells whether the mapping itself painted, so a caller can skip
    // a repaint.
    const int paintsBefore = s->paints();
    if (!s->isVisible()) {
        s->show();
        s->waitExposed();
    }
    s->raise();
    return s->paints() != paintsBefore;
}

void SurfacePresenter::moveTo(const QRect &onScreen, const ScreenMap &map)
{
    // Only the corner moves; the window keeps its size.
    if (m_surface)
        m_surface->move(map.logicalCover(onScreen).topLeft());
}

qint64 SurfacePresenter::unmap()
{
    OverlaySurface *s = m_surface;
    if (!s)
        return -1;
    QElapsedTimer clock;
    clock.start();
    s->setFrame(QImage());
    s->hide();
    // Waits for the window system to process the hide, so the measured time includes it.
    QGuiApplication::sync();
    return clock.nsecsElapsed();
}

void SurfacePresenter::leaveDesktop()
{
    if (m_surface && m_surface->isVisible())
        m_surface->hide();
}

bool SurfacePresenter::mapped() const
{
    return m_surface && m_surface->isVisible();
}

} // namespace vantrel
