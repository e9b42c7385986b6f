#pragma once

#include <QImage>

namespace vantrel {

// A rectangle in drawing-context coordinates: origin bottom-left, y upwards.
struct ContextRect
{
    double Left = 0, Top = 0, Width = 0, Height = 0; // Top is the lower edge's y, as the context counts
    bool operator==(const ContextRect &o) const
    {
        return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height;
    }
};

struct ContextPoint
{
    double X = 0, Y = 0;
};

// An image ready for the context: colours with their transparency, premultiplied.
struct ContextImage
{
    QImage image;
};

ContextRect MakeContextRect(double left, double top, double width, double height);
ContextPoint MakeContextPoint(double x, double y);

// The picture's colours with the mask as transparency: black opaque, white fully transparent.
ContextImage CreateContextImage(const QImage &picture, const QImage &mask);

} // namespace vantrel
