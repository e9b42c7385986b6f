#pragma once

#include "picture/ContextTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <memory>

namespace vantrel {

// A 2-D drawing context over an overlay window's pixels, with its origin at the bottom-left corner
// and y upwards. A null context (default-constructed) ignores every call. Several handles may share
// one context; Flush hands the pixels to the window, which puts them on the screen before it returns.
class DrawingContext
{
public:
    DrawingContext() = default;

    bool isNull() const { return !d; }
    int width() const;
    int height() const;

    void ClearRect(const ContextRect &rect);
    void SetRGBFillColor(double red, double green, double blue, double alpha);
    void SetRGBStrokeColor(double red, double green, double blue, double alpha);
    void DrawPicture(const ContextImage &image, const ContextRect &rect);
    // Takes `composed` (the size of visibleRect) as the window's pixels whole, without copying: a
    // picture composed ahead of its flash. Premultiplied, or RGB32 when every pixel is opaque, which
    // spares the window the pixels below. False, and nothing changed, if it does not fit.
    bool SetPixels(const QImage &composed);
    void Flush();

    void FillRect(const ContextRect &rect);
    void StrokeRect(const ContextRect &rect);
    void SetLineWidth(double width);
    void BeginPath();
    void MoveToPoint(double x, double y);
    void AddLineToPoint(double x, double y);
    void AddQuadCurveToPoint(double cx, double cy, double x, double y);
    void AddArc(double x, double y, double radius, double startAngle, double endAngle, int clockwise);
    void ClosePath();
    void StrokePath();
    void FillPath();
    void SaveGState();
    void RestoreGState();
    void TranslateCTM(double tx, double ty);
    void ScaleCTM(double sx, double sy);
    void SelectFont(const QString &name, double size, int encoding);
    void ShowTextAtPoint(double x, double y, const QString &text);

    // The part of the window that has pixels (it lies over a screen), in window coordinates, y down.
    QRect visibleRect() const;
    // The window's pixels as drawn so far, top row first.
    QImage pixels() const;
    // True once anything but clearing has been drawn since the context was made or last cleared whole.
    bool hasContent() const;

    // Made by the overlay window: a context of the window's size whose pixels cover only `visible`
    // (in window coordinates, y down), and the window's presenter called by Flush.
    static DrawingContext create(QSize windowSize, QRect visible,
                                 std::function<void(const QImage &, QRect)> flush);
    // Detaches from the window: later Flush calls do nothing.
    void detach();

private:
    struct State;
    explicit DrawingContext(std::shared_ptr<State> d) : d(std::move(d)) {}
    std::shared_ptr<State> d;
};

} // namespace vantrel
