#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace vantrel {

class NativeOverlayWindow;

// The native window itself: paints the frame it is given, nothing else. Translucent (32-bit) for a
// desktop with a compositor; opaque, of the screen's own depth, for one without: mapped, such a window
// keeps showing what lay below until its picture arrives, where a 32-bit one shows undefined pixels,
// often black, for that moment.
class OverlaySurface : public QWidget
{
public:
    OverlaySurface(NativeOverlayWindow *owner, bool translucent);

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

    void setTransparentForInput(bool transparent);
    // Waits, briefly, until the window system says the window can be drawn on.
    void waitExposed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    using Handler = bool (NativeOverlayWindow::*)(double, double, int, int, int);
    void forward(QMouseEvent *e, Handler handler);

    QPointer<NativeOverlayWindow> m_owner;
    bool m_translucent = true;
    QImage m_frame;
    QPointF m_at;
    int m_paints = 0;
};

} // namespace vantrel
