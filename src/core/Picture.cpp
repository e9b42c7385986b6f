/*
 * Holds pixel data and makes the mask lazily, sized from the image.
 */
#include "Picture.h"

namespace vantrel {

Picture::Picture(int width, int height) : m_image(width, height, QImage::Format_RGB32)
{
    // A new QImage has uninitialised pixels.
    m_image.fill(Qt::white);
}

Picture::Picture(QImage image) : m_image(std::move(image)) {}

Picture::Picture(QImage image, QImage mask) : m_image(std::move(image)), m_mask(std::move(mask)) {}

QImage &Picture::mask()
{
    // A null picture has no size, so its mask stays null.
    if (m_mask.isNull() && !m_image.isNull()) {
        m_mask = QImage(m_image.size(), QImage::Format_Grayscale8);
        m_mask.fill(0);
    }
    return m_mask;
}

} // namespace vantrel
