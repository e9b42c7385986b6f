/*
 * Builds the drawing context's rectangles, points and images, an image being a picture whose
 * opacity comes from a separate grey mask.
 */
#include "ContextTypes.h"

namespace vantrel {

ContextRect MakeContextRect(double left, double top, double width, double height)
{
    return {left, top, width, height};
}

ContextPoint MakeContextPoint(double x, double y)
{
    return {x, y};
}

// The mask replaces the picture's own alpha: black (0) gives 255, opaque; 200 gives 55; white
// gives 0.
ContextImage CreateContextImage(const QImage &picture, const QImage &mask)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    const int w = out.width();
    const int h = out.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *m = y < grey.height() ? grey.constScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            // Outside the mask counts as opaque, like a mask that was never drawn on.
            const int alpha = (m && x < grey.width()) ? 255 - m[x] : 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    // Premultiplied only now, since the loop writes straight colours.
    return {out.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

} // namespace vantrel
