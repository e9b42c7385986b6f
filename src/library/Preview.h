#pragma once

#include <QRect>
#include <QSize>

namespace vantrel {

// Where a picture goes in the 262 x 209 preview: landscape stretched over all of it, portrait and
// square at full height, centred, proportions kept.
struct PreviewPlacement
{
    double scale = 0; // 209 / height
    int left = 0;
    QRect drawn;

    static constexpr int kWidth = 262;
    static constexpr int kHeight = 209;
};

PreviewPlacement previewPlacement(QSize picture);

} // namespace vantrel
