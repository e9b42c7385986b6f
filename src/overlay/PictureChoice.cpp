#include "PictureChoice.h"

#include <QImageReader>
#include <QRandomGenerator>
#include <cmath>

namespace vantrel {

namespace PictureChoice {

int ChooseNextRow(int rowCount, bool random, int &listPosition, QRandomGenerator &randomizer)
{
    if (random)
        return rowCount > 0 ? int(randomizer.bounded(rowCount)) : -1;
    listPosition += 1;
    if (listPosition >= rowCount)
        listPosition = 0;
    return listPosition;
}

Placement ComputePlacement(QSize picture, bool fillScreen, int screenWidth, int screenHeight,
                           double pictureScale)
{
    const double W = picture.width();
    const double H = picture.height();
    const auto trunc = [](double v) { return int(std::trunc(v)); };
    Placement p;
    p.scale = pictureScale;
    if (!fillScreen) {
        p.canvas = p.drawn = picture;
        p.left = trunc(double(screenWidth - picture.width()) / 2.0);
        p.top = trunc(double(screenHeight - picture.height()) / 2.0);
        return p;
    }
    if (W > H) {
        p.scale = screenWidth / W;
        p.canvas = QSize(screenWidth, trunc(H * p.scale));
        p.drawn = QSize(trunc(W * p.scale), trunc(H * p.scale));
        p.left = 0;
        p.top = trunc((screenHeight - H * p.scale) / 2.0);
    } else {
        p.scale = screenHeight / H;
        p.canvas = p.drawn = QSize(trunc(W * p.scale), trunc(H * p.scale));
        p.left = trunc((screenWidth - W * p.scale) / 2.0);
        p.top = 0;
    }
    return p;
}

} // namespace PictureChoice

namespace PictureDecoder {

namespace {

bool transposed(QImageReader &reader)
{
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

} // namespace

QSize uprightSize(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty())
        return transposed(reader) ? stored.transposed() : stored;
    // A format that cannot tell its size without decoding.
    const QImage whole = reader.read();
    return whole.isNull() ? QSize() : whole.size();
}

QImage decode(const QString &path, QSize size)
{
    if (size.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize stored = reader.size();
    const QSize wanted = transposed(reader) ? size.transposed() : size;
    if (stored.isValid() && stored != wanted)
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace PictureDecoder
} // namespace vantrel
