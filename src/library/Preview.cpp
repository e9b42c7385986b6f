/*
 * Fits a picture into the preview with one scale, the preview height over the picture's height, so
 * the height must not be zero.
 */
#include "Preview.h"

#include <cmath>

namespace vantrel {

PreviewPlacement previewPlacement(QSize picture)
{
    PreviewPlacement p;
    p.scale = double(PreviewPlacement::kHeight) / picture.height();
    if (picture.width() > picture.height()) {
        p.left = 0;
        p.drawn = QRect(0, 0, PreviewPlacement::kWidth, PreviewPlacement::kHeight);
    } else {
        // A 100 x 200 picture gets scale 1.045 and width 104.5, so left is 78 and the drawn width
        // 104.
        const double width = picture.width() * p.scale;
        p.left = int(std::trunc((PreviewPlacement::kWidth - width) / 2));
        p.drawn = QRect(p.left, 0, int(std::trunc(width)), PreviewPlacement::kHeight);
    }
    return p;
}

} // namespace vantrel
