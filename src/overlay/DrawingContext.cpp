/*
 * Draws with QPainter into an image that covers the visible part of a window, and passes that
 * image to a callback on Flush. The handles share one State, so a colour, path or transform set
 * through one is seen by the others. Points go through the current transform first and then
 * through base(), which flips y and shifts to the visible part. Drawing calls get their pixels
 * from canvas(), which creates them when needed, and mark the context as having content. A path is
 * built up by several calls and used up by StrokePath or FillPath.
 */
#include "DrawingContext.h"

#include <QPainter>
#include <QVector>
#include <cmath>

namespace vantrel {

struct DrawingContext::State
{
    // What SaveGState and RestoreGState copy; the path is left out, so it survives a restore.
    struct GState
    {
        QTransform ctm;
        QColor fill, stroke;
        double lineWidth;
        QFont font;
    };

    QSize size;
    QRect visible;
    QImage buffer;
    std::function<void(const QImage &, QRect)> flush;
    bool content = false;

    GState g{QTransform(), QColor(0, 0, 0), QColor(0, 0, 0), 1.0, QFont()};
    QVector<GState> saved;
    QPainterPath path;

    // Context coordinates (y up, whole window) to buffer pixels.
    QTransform base() const { return QTransform(1, 0, 0, -1, -visible.x(), size.height() - visible.y()); }

    // A rectangle given in context coordinates, through the CTM, as a window rectangle (y down) in the
    // buffer.
    QRectF toBuffer(const ContextRect &r) const
    {
        // Top is the lower edge here; mapRect returns a normalised rectangle, so the flip does not
        // leave a negative height.
        const QRectF user(r.Left, r.Top, r.Width, r.Height);
        return (g.ctm * base()).mapRect(user);
    }

    QPointF device(double x, double y) const { return g.ctm.map(QPointF(x, y)); }

    // The pixels, made transparent on first drawing: a context made anew for every flash costs
    // nothing until something is drawn on it, or a composed picture is handed to it whole.
    QImage *canvas()
    {
        if (buffer.isNull() && !visible.isEmpty()) {
            buffer = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
            buffer.fill(Qt::transparent);
        } else if (buffer.format() == QImage::Format_RGB32) {
            // Drawn on, an opaque picture may become transparent in places.
            buffer = std::move(buffer).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return buffer.isNull() ? nullptr : &buffer;
    }
};

namespace {

QColor colour(double r, double g, double b, double a)
{
    // Components are clamped first, so 1.2 counts as 1 and -0.1 as 0.
    QColor c;
    c.setRgbF(float(qBound(0.0, r, 1.0)), float(qBound(0.0, g, 1.0)), float(qBound(0.0, b, 1.0)),
              float(qBound(0.0, a, 1.0)));
    return c;
}

} // namespace

DrawingContext DrawingContext::create(QSize windowSize, QRect visible,
                                      std::function<void(const QImage &, QRect)> flush)
{
    auto d = std::make_shared<State>();
    d->size = windowSize;
    d->visible = visible;
    d->flush = std::move(flush);
    return DrawingContext(std::move(d));
}

void DrawingContext::detach()
{
    // The callback is dropped from the shared state, so Flush stops working through every handle,
    // while drawing still does.
    if (d)
        d->flush = nullptr;
}

int DrawingContext::width() const
{
    return d ? d->size.width() : 0;
}

int DrawingContext::height() const
{
    return d ? d->size.height() : 0;
}

QRect DrawingContext::visibleRect() const
{
    return d ? d->visible : QRect();
}

QImage DrawingContext::pixels() const
{
    if (!d)
        return QImage();
    // The clear image is made for the caller only and not kept, so reading the pixels does not
    // allocate the buffer.
    if (d->buffer.isNull() && !d->visible.isEmpty()) {
        QImage clear(d->visible.size(), QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }
    return d->buffer;
}

bool DrawingContext::SetPixels(const QImage &composed)
{
    if (!d || composed.size() != d->visible.size() ||
        (composed.format() != QImage::Format_ARGB32_Premultiplied &&
         composed.format() != QImage::Format_RGB32))
        return false;
    // QImage shares its data until written to, so drawing on the context later leaves the caller's
    // image unchanged.
    d->buffer = composed;
    d->content = !composed.isNull();
    return true;
}

bool DrawingContext::hasContent() const
{
    return d && d->content;
}

void DrawingContext::ClearRect(const ContextRect &rect)
{
    if (!d || d->visible.isEmpty())
        return;
    const QRectF target = d->toBuffer(rect);
    if (target.contains(QRectF(QRect(QPoint(0, 0), d->visible.size())))) {
        // Cleared whole: the pixels are made again, transparent, when next drawn on.
        d->content = false;
        d->buffer = QImage();
        return;
    }
    if (d->buffer.isNull())
        return; // nothing drawn yet: already clear
    // canvas() turns an RGB32 buffer into one with alpha first; without that, clearing could not
    // leave transparent pixels.
    QPainter p(d->canvas());
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(target, Qt::transparent);
}

void DrawingContext::SetRGBFillColor(double red, double green, double blue, double alpha)
{
    if (d)
        d->g.fill = colour(red, green, blue, alpha);
}

void DrawingContext::SetRGBStrokeColor(double red, double green, double blue, double alpha)
{
    if (d)
        d->g.stroke = colour(red, green, blue, alpha);
}

void DrawingContext::DrawPicture(const ContextImage &image, const ContextRect &rect)
{
    QImage *canvas = d && !image.image.isNull() ? d->canvas() : nullptr;
    if (!canvas)
        return;
    const QRectF target = d->toBuffer(rect);
    QPainter p(canvas);
    // Smoothing is needed only when the picture is scaled; at its own size the pixels go over
    // without it.
    if (target.size() != QSizeF(image.image.size()))
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image.image);
    d->content = true;
}

void DrawingContext::Flush()
{
    // The buffer goes out as it is, which means a null image when nothing has been drawn since the
    // context was made or cleared whole. The callback has to cope with that.
    if (d && d->flush)
        d->flush(d->buffer, d->visible);
}

void DrawingContext::FillRect(const ContextRect &rect)
{
    QImage *canvas = d ? d->canvas() : nullptr;
    if (!canvas)
        return;
    QPainter p(canvas);
    p.fillRect(d->toBuffer(rect), d->g.fill);
    d->content = true;
}

void DrawingContext::StrokeRect(const ContextRect &rect)
{
    QImage *canvas = d ? d->canvas() : nullptr;
    if (!canvas)
        return;
    QPainter p(canvas);
    // Only the rectangle goes through the transform, so the line width stays in buffer pixels. The
    // mitre join keeps the corners square.
    p.setPen(QPen(d->g.stroke, d->g.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(d->toBuffer(rect));
    d->content = true;
}

void DrawingContext::SetLineWidth(double width)
{
    if (d)
        d->g.lineWidth = width;
}

void DrawingContext::BeginPath()
{
    if (d)
        d->path = QPainterPath();
}

void DrawingContext::MoveToPoint(double x, double y)
{
    // Points are transformed when added, so changing the transform afterwards does not move what
    // is already in the path.
    if (d)
        d->path.moveTo(d->device(x, y));
}

void DrawingContext::AddLineToPoint(double x, double y)
{
    if (d)
        d->path.lineTo(d->device(x, y));
}

void DrawingContext::AddQuadCurveToPoint(double cx, double cy, double x, double y)
{
    if (d)
        d->path.quadTo(d->device(cx, cy), d->device(x, y));
}

void DrawingContext::AddArc(double x, double y, double radius, double startAngle, double endAngle,
                            int clockwise)
{
    if (!d)
        return;
    // Angles count counter-clockwise in the y-up plane; clockwise 0 runs them upwards.
    double sweep = endAngle - startAngle;
    if (clockwise == 0 && sweep < 0)
        sweep += 2 * M_PI * std::ceil(-sweep / (2 * M_PI));
    if (clockwise != 0 && sweep > 0)
        sweep -= 2 * M_PI * std::ceil(sweep / (2 * M_PI));
    // Straight pieces of at most 2 degrees stand in for the curve, and short arcs still get 8.
    const int steps = std::max(8, int(std::ceil(std::abs(sweep) / (M_PI / 90))));
    for (int i = 0; i <= steps; ++i) {
        const double a = startAngle + sweep * i / steps;
        const QPointF p = d->device(x + radius * std::cos(a), y + radius * std::sin(a));
        // With a path already begun, a line joins its current point to the start of the arc.
        if (i == 0 && d->path.elementCount() == 0)
            d->path.moveTo(p);
        else
            d->path.lineTo(p);
    }
}

void DrawingContext::ClosePath()
{
    if (d)
        d->path.closeSubpath();
}

void DrawingContext::StrokePath()
{
    QImage *canvas = d ? d->canvas() : nullptr;
    if (!canvas)
        return;
    QPainter p(canvas);
    p.setRenderHint(QPainter::Antialiasing);
    // The path already carries the transform that was current for each point, so only the flip to
    // buffer pixels is left. The pen is therefore not stretched by ScaleCTM.
    p.setTransform(d->base());
    p.strokePath(d->path, QPen(d->g.stroke, d->g.lineWidth));
    // The path is used up, so a following FillPath would need it built again.
    d->path = QPainterPath();
    d->content = true;
}

void DrawingContext::FillPath()
{
    QImage *canvas = d ? d->canvas() : nullptr;
    if (!canvas)
        return;
    QPainter p(canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(d->base());
    p.fillPath(d->path, d->g.fill);
    d->path = QPainterPath();
    d->content = true;
}

void DrawingContext::SaveGState()
{
    if (d)
        d->saved.append(d->g);
}

void DrawingContext::RestoreGState()
{
    // A restore without a matching save is ignored.
    if (d && !d->saved.isEmpty())
        d->g = d->saved.takeLast();
}

void DrawingContext::TranslateCTM(double tx, double ty)
{
    // Multiplying on the left makes the newest step act first on a point: after TranslateCTM(10,
    // 0) and ScaleCTM(2, 2), the point (1, 0) lands at (12, 0).
    if (d)
        d->g.ctm = QTransform::fromTranslate(tx, ty) * d->g.ctm;
}

void DrawingContext::ScaleCTM(double sx, double sy)
{
    if (d)
        d->g.ctm = QTransform::fromScale(sx, sy) * d->g.ctm;
}

void DrawingContext::SelectFont(const QString &name, double size, int)
{
    if (!d)
        return;
    // The size is in pixels, rounded to the nearest whole one; zero or less keeps the font's
    // default size. The last argument is not used.
    QFont font(name);
    if (size > 0)
        font.setPixelSize(int(std::lround(size)));
    d->g.font = font;
}

void DrawingContext::ShowTextAtPoint(double x, double y, const QString &text)
{
    QImage *canvas = d ? d->canvas() : nullptr;
    if (!canvas)
        return;
    // Text stands upright: only its baseline point goes through the flip.
    const QPointF baseline = d->base().map(d->device(x, y));
    QPainter p(canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(d->g.font);
    // Text takes the fill colour, not the stroke colour.
    p.setPen(d->g.fill);
    p.drawText(baseline, text);
    d->content = true;
}

} // namespace vantrel
