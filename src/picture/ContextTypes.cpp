/*
 * Builds the value types used for drawing, and merges a picture with its mask into one
 * premultiplied image. Neither input image is altered. Mask brightness lowers opacity, pixel by
 * pixel.
 */
#include "ContextTypes.h"

#include <algorithm>

namespace vantrel {

ContextRect MakeContextRect(double left, double top, double width, double height)
{
    return {left, top, width, height};
}

ContextPoint MakeContextPoint(double x, double y)
{
    return {x, y};
}

ContextImage CreateContextImage(const QImage &picture, const QImage &mask)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    const int w = out.width();
    const int h = out.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Rows and columns beyond a smaller mask keep their pixels unchanged.
        const uchar *m = y < grey.height() ? grey.constScanLine(y) : nullptr;
        const int masked = m ? std::min(w, grey.width()) : 0;
        // Outside the mask counts as opaque, like a mask that was never drawn on.
        for (int x = 0; x < masked; ++x) {
            const uint alpha = 255u - m[x];
            if (alpha == 255u)
                continue;
            const QRgb c = line[x];
            // Premultiplied colours must shrink along with alpha: mask 55 gives alpha 200, so a
            // channel of 100 becomes 78.
            line[x] = qRgba(int(qRed(c) * alpha / 255u), int(qGreen(c) * alpha / 255u),
                            int(qBlue(c) * alpha / 255u), int(qAlpha(c) * alpha / 255u));
        }
    }
    return {out};
}

} // namespace vantrel
