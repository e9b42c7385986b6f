#pragma once

#include <QByteArray>
#include <QtEndian>
#include <zlib.h>

namespace vantrel::test {

// The signature every PNG starts with.
inline QByteArray pngSignature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// One PNG chunk as the file holds it: length, type, data and the CRC of type and data.
inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray length(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    return length + body + crc;
}

// The IHDR chunk's data: size, bit depth and colour type; no interlace.
inline QByteArray pngHeader(quint32 width, quint32 height, int depth, int colour)
{
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colour);
    return ihdr;
}

} // namespace vantrel::test
