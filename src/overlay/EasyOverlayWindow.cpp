/*
 * Offers drawing calls in window coordinates, with y downwards from the top left, and turns them
 * into calls on a y-up drawing context. Init has to come first: it creates and shows the window,
 * fetches the context and sets the starting colour, line width and font. Refresh then runs the
 * paint handler and flushes, while Update fetches the context again and clears it before doing so.
 * Colour and transparency are kept in members and pushed into the context together whenever one
 * changes. Mouse events arrive in screen coordinates and reach the handlers relative to the
 * window.
 */
#include "EasyOverlayWindow.h"

#include "core/AppState.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace vantrel {

namespace {

int trunc(double v)
{
    // Rounds towards zero, so -0.5 becomes 0 and not -1.
    return int(std::trunc(v));
}

} // namespace

EasyOverlayWindow::EasyOverlayWindow(const AppState &state, QObject *parent)
    : NativeOverlayWindow(parent), m_state(state)
{}

ContextPoint EasyOverlayWindow::contextPoint(int x, int y, int H)
{
    return MakeContextPoint(x, H - y);
}

ContextRect EasyOverlayWindow::contextRect(int x, int y, int w, int h, int H)
{
    // The context wants the lower edge: with H 100, y 10 and h 20 it lies at 70.
    return MakeContextRect(x, H - y - h, w, h);
}

ContextRect EasyOverlayWindow::strokedRect(int x, int y, int w, int h, int lineWidth, int H)
{
    // A stroke lies half on each side of its path, so the path is moved in to keep the ink inside.
    // With x 10, w 20 and line width 2 it starts at 11 and is 18 wide, and the ink covers 10 to
    // 30.
    const int e = trunc(std::ceil(lineWidth / 2.0));
    return MakeContextRect(x + e, H - y - h + e, w - lineWidth, h - lineWidth);
}

ContextPoint EasyOverlayWindow::strokedOvalCentre(int x, int y, int w, int h, int lineWidth, int H)
{
    // DrawOval keeps the full radii, so the centre moves right and down instead: x 0, w 20 and
    // line width 2 put it at 11, and the ink starts at 0.
    const int e = trunc(lineWidth / 2.0);
    return MakeContextPoint(x + e + w / 2.0, H - y - e - h / 2.0);
}

ContextPoint EasyOverlayWindow::filledOvalCentre(int x, int y, int w, int h, int H)
{
    return MakeContextPoint(x + w / 2.0, H - y - h / 2.0);
}

QPoint EasyOverlayWindow::windowPoint(double screenX, double screenY, int left, int top)
{
    return QPoint(trunc(screenX - left), trunc(screenY - top));
}

void EasyOverlayWindow::Init(int left, int top, int width, int height, QWidget *parent)
{
    // A failed creation only beeps; the steps below still run.
    if (Create(left, top, width, height) != 0)
        QApplication::beep();
    InstallEventHandler();
    if (parent)
        AttachToWindow(parent, true);
    Show();
    m_myRect = MakeContextRect(0, 0, Width(), Height());
    m_myContext = Context();
    m_myContext.ClearRect(*m_myRect);
    // These setters also write into m_myContext, so they have to follow its fetching above.
    setForeColor(QColor(0, 0, 0));
    setTransparency(255);
    setLineWidth(1);
    setTextFont(QStringLiteral("Helvetica"));
    setWidth(width);
    setHeight(height);
}

void EasyOverlayWindow::InitCustom(int left, int top, int width, int height, QWidget *parent)
{
    Init(left, top, width, height, parent);
}

void EasyOverlayWindow::InitCustom1(int left, int top, int width, int height, QWidget *parent)
{
    Init(left, top, width, height, parent);
}

void EasyOverlayWindow::Refresh()
{
    if (m_myContext.isNull() || !m_myRect)
        return;
    // The handler draws, and nothing is handed to the window before the flush below.
    Event_Paint(this);
    // The handler may have made the window anew, and with it the context.
    m_myContext.Flush();
    Event_Flushed();
}

void EasyOverlayWindow::Update()
{
    m_myRect = MakeContextRect(0, 0, m_state.ScreenWidth, m_state.ScreenHeight);
    m_myContext = Context();
    // Clearing before Refresh lets the paint handler start on transparent pixels instead of
    // drawing over the previous picture.
    m_myContext.ClearRect(*m_myRect);
    Refresh();
}

void EasyOverlayWindow::Clear()
{
    if (m_myRect)
        m_myContext.ClearRect(*m_myRect);
}

void EasyOverlayWindow::DrawWindow()
{
    // There is one overlay in the program, so its own transparency is the overlay's.
    setTransparency(m_state.CurrentDarkness);
    m_myContext.Flush();
}

void EasyOverlayWindow::applyColours()
{
    // Members hold 0 to 255, the context takes 0 to 1. Fill and stroke share one colour, so
    // shapes, outlines and text all follow setForeColor.
    const double a = m_myTransparency / 255.0;
    const double r = m_myForeColor.red() / 255.0;
    const double g = m_myForeColor.green() / 255.0;
    const double b = m_myForeColor.blue() / 255.0;
    m_myContext.SetRGBFillColor(r, g, b, a);
    m_myContext.SetRGBStrokeColor(r, g, b, a);
}

void EasyOverlayWindow::setForeColor(const QColor &c)
{
    m_myForeColor = c;
    applyColours();
}

void EasyOverlayWindow::setTransparency(int alpha)
{
    m_myTransparency = alpha;
    applyColours();
}

void EasyOverlayWindow::setLineWidth(int width)
{
    m_myLineWidth = width;
    m_myContext.SetLineWidth(width);
}

void EasyOverlayWindow::FillRect(int x, int y, int w, int h)
{
    m_myContext.FillRect(contextRect(x, y, w, h, Height()));
}

void EasyOverlayWindow::DrawRect(int x, int y, int w, int h)
{
    m_myContext.StrokeRect(strokedRect(x, y, w, h, m_myLineWidth, Height()));
}

void EasyOverlayWindow::DrawLine(int x1, int y1, int x2, int y2)
{
    m_myContext.BeginPath();
    m_myContext.MoveToPoint(x1, Height() - y1);
    m_myContext.AddLineToPoint(x2, Height() - y2);
    m_myContext.StrokePath();
}

void EasyOverlayWindow::AddOval(DrawingContext &context, ContextPoint centre, double rx, double ry)
{
    // The oval is a unit circle under a moved and scaled transform. The points are transformed as
    // they are added, so the transform can be restored before stroking and the line keeps an even
    // width.
    context.SaveGState();
    context.TranslateCTM(centre.X, centre.Y);
    context.ScaleCTM(rx, ry);
    // Starts a contour of its own; otherwise the arc would be joined by a line to whatever the
    // path held before.
    context.MoveToPoint(1, 0);
    context.AddArc(0, 0, 1, 0, 2 * M_PI, 0);
    context.ClosePath();
    context.RestoreGState();
}

void EasyOverlayWindow::DrawOval(int x, int y, int w, int h)
{
    m_myContext.BeginPath();
    AddOval(m_myContext, strokedOvalCentre(x, y, w, h, m_myLineWidth, Height()), w / 2.0, h / 2.0);
    m_myContext.StrokePath();
}

void EasyOverlayWindow::FillOval(int x, int y, int w, int h)
{
    m_myContext.BeginPath();
    AddOval(m_myContext, filledOvalCentre(x, y, w, h, Height()), w / 2.0, h / 2.0);
    m_myContext.FillPath();
}

void EasyOverlayWindow::doDrawRoundRect(int x, int y, int w, int h, int cw, int ch, bool fill)
{
    const int H = Height();
    // b and t are the lower and upper edges with y upwards. The outline runs from the lower left
    // along the bottom, and each corner is a curve pulled towards the true corner point, reaching
    // cw along the horizontal side and ch along the vertical one.
    const double b = H - y - h;
    const double t = H - y;
    const double r = x + w;
    DrawingContext &c = m_myContext;
    c.BeginPath();
    c.MoveToPoint(x + cw, b);
    c.AddLineToPoint(r - cw, b);
    c.AddQuadCurveToPoint(r, b, r, b + ch);
    c.AddLineToPoint(r, t - ch);
    c.AddQuadCurveToPoint(r, t, r - cw, t);
    c.AddLineToPoint(x + cw, t);
    c.AddQuadCurveToPoint(x, t, x, t - ch);
    c.AddLineToPoint(x, b + ch);
    c.AddQuadCurveToPoint(x, b, x + cw, b);
    if (fill)
        c.FillPath();
    else
        c.StrokePath();
}

void EasyOverlayWindow::DrawRoundRect(int x, int y, int w, int h, int cw, int ch)
{
    // The outline is moved in by half the line, rounded down: x 10 with line width 3 starts at 11,
    // and the width shrinks by 3.
    const double half = m_myLineWidth / 2.0;
    doDrawRoundRect(trunc(x + half), trunc(y + half), w - m_myLineWidth, h - m_myLineWidth, cw, ch, false);
}

void EasyOverlayWindow::FillRoundRect(int x, int y, int w, int h, int cw, int ch)
{
    doDrawRoundRect(x, y, w, h, cw, ch, true);
}

void EasyOverlayWindow::DrawString(const QString &s, int x, int y)
{
    m_myContext.SelectFont(m_myTextFont, m_myTextSize, 1);
    // The context places text by its baseline, so y is about the top of the text: with height 100,
    // y 10 and text size 12 the baseline is at 78.
    m_myContext.ShowTextAtPoint(x, Height() - y - m_myTextSize, s);
}

void EasyOverlayWindow::DrawStringWithShadow(const QString &s, int x, int y, int offset, int shadowAlpha,
                                             const QColor &shadowColor)
{
    // Both are kept because the shadow goes through the same setters, and are put back before the
    // text itself is drawn over the shadow.
    const QColor colour = ForeColor();
    const int alpha = trunc(Transparency());
    setForeColor(shadowColor);
    setTransparency(shadowAlpha);
    DrawString(s, x + offset, y + offset);
    setForeColor(colour);
    setTransparency(alpha);
    DrawString(s, x, y);
}

int EasyOverlayWindow::StringWidth(const QString &s) const
{
    // Built the same way as in SelectFont, so the measure fits what DrawString draws.
    QFont font(m_myTextFont);
    if (m_myTextSize > 0)
        font.setPixelSize(m_myTextSize);
    return trunc(QFontMetricsF(font).horizontalAdvance(s));
}

bool EasyOverlayWindow::DrawPicture(Picture &p, int x, int y)
{
    if (p.isNull())
        return false;
    // Only the part over the screen can be seen: a picture far larger than the screen costs no more.
    const QRect whole(x, y, p.Width(), p.Height());
    const QRect seen = m_myContext.isNull() ? whole : whole & m_myContext.visibleRect();
    // Nothing to see is still a success; only a null picture gives false.
    if (seen.isEmpty())
        return true;
    // The seen part in the picture's own coordinates: drawn at x -30, the picture is cut from its
    // column 30. Picture and mask are cut alike so that they stay aligned.
    const QRect part = seen.translated(-x, -y);
    const ContextImage image = CreateContextImage(p.image().copy(part), p.mask().copy(part));
    m_myContext.DrawPicture(
        image, MakeContextRect(seen.x(), Height() - seen.height() - seen.y(), seen.width(), seen.height()));
    return true;
}

bool EasyOverlayWindow::SetComposedPixels(const QImage &pixels)
{
    return m_myContext.SetPixels(pixels);
}

void EasyOverlayWindow::DrawBevelFrame(int x, int y, int w, int h, const QColor &light, const QColor &dark)
{
    const QColor colour = ForeColor();
    // The line width serves as the frame's thickness: n rings of one-pixel lines, each one pixel
    // further in. It is set to 1 for the drawing and put back at the end.
    const int n = LineWidth();
    setLineWidth(1);
    for (int i = 1; i <= n; ++i) {
        setForeColor(dark);
        DrawLine(x + w - i, y + i, x + w - i, y + h);
        DrawLine(x + i, y + h - i, x + w - i, y + h - i);
        // Light comes after dark, so it wins where the lines of a ring meet.
        setForeColor(light);
        DrawLine(x, y + i, x + w - i, y + i);
        DrawLine(x + i, y, x + i, y + h - i);
    }
    setForeColor(colour);
    setLineWidth(n);
}

bool EasyOverlayWindow::MouseDown(double x, double y, int a, int b, int c)
{
    const QPoint at = windowPoint(x, y, Left(), Top());
    // The handler's answer is remembered and decides whether later drags and releases are passed
    // on; the return value depends on Moveable alone.
    m_mouseClicked = Event_MouseDown(at.x(), at.y(), a, b, c);
    return Moveable;
}

bool EasyOverlayWindow::MouseUp(double x, double y, int a, int b, int c)
{
    if (m_mouseClicked) {
        const QPoint at = windowPoint(x, y, Left(), Top());
        Event_MouseUp(at.x(), at.y(), a, b, c);
    }
    return false;
}

bool EasyOverlayWindow::MouseDragged(double x, double y, int a, double dx, double dy, int c)
{
    // Moving comes first, so the point passed to the drag handler below is worked out from Left()
    // and Top() read after the move.
    if (Moveable) {
        setTop(trunc(Top() + dy));
        setLeft(trunc(Left() + dx));
        if (dx != 0 || dy != 0)
            Event_WindowDragAction(Left(), Top());
    }
    if (m_mouseClicked) {
        const QPoint at = windowPoint(x, y, Left(), Top());
        Event_MouseDrag(at.x(), at.y(), a, c);
    }
    return false;
}

bool EasyOverlayWindow::MouseMoved(double x, double y, int a, double, double)
{
    const QPoint at = windowPoint(x, y, Left(), Top());
    Event_MouseMove(at.x(), at.y(), a);
    return false;
}

void EasyOverlayWindow::Event_Paint(EasyOverlayWindow *) {}
bool EasyOverlayWindow::Event_MouseDown(int, int, int, int, int)
{
    // False here means that drags and releases are not passed on unless a handler of its own
    // accepts the press.
    return false;
}
void EasyOverlayWindow::Event_MouseDrag(int, int, int, int) {}
void EasyOverlayWindow::Event_MouseUp(int, int, int, int, int) {}
void EasyOverlayWindow::Event_MouseMove(int, int, int) {}
void EasyOverlayWindow::Event_WindowDragAction(int, int) {}
void EasyOverlayWindow::Event_Flushed() {}

} // namespace vantrel
