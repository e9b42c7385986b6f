#pragma once

#include <QImage>

namespace vantrel {

// A picture with an optional mask: a grey image of the same size whose grey level is each pixel's
// transparency, black opaque and white fully transparent.
class Picture
{
public:
    Picture() = default;
    Picture(int width, int height);
    explicit Picture(QImage image);
    Picture(QImage image, QImage mask);

    bool isNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }

    // Made on first use, black: fully opaque.
    QImage &mask();

private:
    QImage m_image;
    QImage m_mask;
};

} // namespace vantrel
