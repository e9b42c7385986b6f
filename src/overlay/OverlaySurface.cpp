/*
 * Paints the frame last handed over by setFrame and passes the mouse on to the owning overlay
 * window. setFrame only stores the image, so a paint must follow before it shows. The window
 * starts out transparent for input; once that is switched off, mouse events reach the owner's
 * virtual methods in overlay coordinates, provided its event handler is installed. Both mouse
 * paths share the last point kept in the owner.
 */
#include "OverlaySurface.h"

#include "NativeOverlayWindow.h"
#include "ScreenWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QWindow>

namespace vantrel {

OverlaySurface::OverlaySurface(NativeOverlayWindow *owner, bool translucent)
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

void OverlaySurface::setTransparentForInput(bool transparent)
{
    // Without a native window yet there is no handle, and the call changes nothing.
    if (QWindow *w = windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, transparent);
}

void OverlaySurface::waitExposed()
{
    QElapsedTimer t;
    t.start();
    // Gives up after about 500 ms, so a window that is never exposed cannot hang the caller. User
    // input stays queued meanwhile.
    while (windowHandle() && !windowHandle()->isExposed() && t.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::usleep(200);
    }
}

void OverlaySurface::paintEvent(QPaintEvent *e)
{
    ++m_paints;
    QPainter p(this);
    if (m_translucent) {
        // Only what was asked is painted: a frame that covers it replaces its pixels in one pass.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // A null frame has an empty rectangle, which contains nothing, so the asked area is
        // cleared to transparent.
        if (!QRectF(frameRect()).contains(QRectF(e->rect())))
            p.fillRect(e->rect(), Qt::transparent);
    }
    if (!m_frame.isNull())
        p.drawImage(m_at, m_frame);
}

void OverlaySurface::mousePressEvent(QMouseEvent *e)
{
    forward(e, &NativeOverlayWindow::MouseDown);
}

void OverlaySurface::mouseReleaseEvent(QMouseEvent *e)
{
    forward(e, &NativeOverlayWindow::MouseUp);
}

void OverlaySurface::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_owner || !m_owner->m_eventsInstalled)
        return;
    const QPointF at = m_owner->screens().current().overlayPoint(e->globalPosition());
    const QPointF delta = at - m_owner->m_lastMouse;
    m_owner->m_lastMouse = at;
    if (e->buttons() != Qt::NoButton)
        m_owner->MouseDragged(at.x(), at.y(), int(e->modifiers()), delta.x(), delta.y(), int(e->buttons()));
    else
        m_owner->MouseMoved(at.x(), at.y(), int(e->modifiers()), delta.x(), delta.y());
}

// Qt's default double-click handler calls mousePressEvent, so such a press comes through here too
// and is told apart by its event type, as 2 clicks.
void OverlaySurface::forward(QMouseEvent *e, Handler handler)
{
    if (!m_owner || !m_owner->m_eventsInstalled)
        return;
    const QPointF at = m_owner->screens().current().overlayPoint(e->globalPosition());
    // The first move after a press measures its delta from this point.
    m_owner->m_lastMouse = at;
    (m_owner->*handler)(at.x(), at.y(), int(e->button()), e->type() == QEvent::MouseButtonDblClick ? 2 : 1,
                        int(e->modifiers()));
}

} // namespace vantrel
