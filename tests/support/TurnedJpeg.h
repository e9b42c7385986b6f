#pragma once

// A JPEG as a camera writes one that was held turned: the pixels as taken, and an Exif orientation.

#include <QByteArray>
#include <QImageIOHandler>
#include <QtEndian>

namespace vantrel::test {

// Every way a camera may have been held, as Qt's transformations.
inline constexpr int kEveryTurn[] = {QImageIOHandler::TransformationNone,
                                     QImageIOHandler::TransformationMirror,
                                     QImageIOHandler::TransformationFlip,
                                     QImageIOHandler::TransformationRotate180,
                                     QImageIOHandler::TransformationRotate90,
                                     QImageIOHandler::TransformationMirrorAndRotate90,
                                     QImageIOHandler::TransformationFlipAndRotate90,
                                     QImageIOHandler::TransformationRotate270};

// The JPEG `jpeg` with an Exif orientation saying the camera turned it by `turn` (a Qt
// transformation). Qt's writer turns the pixels instead of saying so, which no camera does.
inline QByteArray withOrientation(const QByteArray &jpeg, int turn)
{
    // Qt's transformations in their order, as Exif numbers them.
    static const char exif[] = {1, 2, 4, 3, 6, 7, 5, 8};
    QByteArray tiff("MM\0*\0\0\0\x08", 8); // big-endian, the first directory at 8
    tiff += QByteArray("\0\x01", 2);       // one entry: Orientation, a SHORT, one of it
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0", 9) + exif[turn] + QByteArray(2, 0);
    tiff += QByteArray(4, 0); // no next directory
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray length(2, 0);
    qToBigEndian<quint16>(quint16(app1.size() + 2), length.data());
    return jpeg.left(2) + "\xff\xe1" + length + app1 + jpeg.mid(2);
}

} // namespace vantrel::test
