#pragma once

#include "PngChunks.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <functional>
#include <zlib.h>

namespace vantrel::test {

// The colour types a PNG's header names.
enum PngColour
{
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    Rgba = 6
};

inline int pngChannels(int colour)
{
    return colour == Grey || colour == Palette ? 1 : colour == GreyAlpha ? 2 : colour == Rgb ? 3 : 4;
}

// What a PNG holds: its kind, and each pixel's samples (at the PNG's depth; a palette index for a
// palette), written a row at a time so that a large one never is in memory whole.
struct PngLayout
{
    int width = 0, height = 0;
    int colour = Rgb;
    int depth = 8;
    std::function<void(int x, int y, quint16 *samples)> pixel;
    QByteArray palette;      // PLTE: three bytes an entry
    QByteArray transparency; // tRNS as the PNG stores it
};

// Whether every byte of it could be written.
inline bool writePng(QIODevice &out, const PngLayout &layout)
{
    bool written = out.write(pngSignature()) == 8;
    const auto chunk = [&out, &written](const char *type, const QByteArray &data) {
        const QByteArray bytes = pngChunk(type, data);
        written = out.write(bytes) == bytes.size() && written;
    };
    chunk("IHDR", pngHeader(quint32(layout.width), quint32(layout.height), layout.depth, layout.colour));
    if (!layout.palette.isEmpty())
        chunk("PLTE", layout.palette);
    if (!layout.transparency.isEmpty())
        chunk("tRNS", layout.transparency);
    const int n = pngChannels(layout.colour);
    const qint64 bits = qint64(layout.width) * n * layout.depth;
    QByteArray row(1 + int((bits + 7) / 8), 0); // filter 0, then the samples
    quint16 samples[4];
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    QByteArray packed(1 << 16, 0);
    const auto pump = [&](int flush) {
        do {
            z.next_out = reinterpret_cast<Bytef *>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, flush);
            const int made = packed.size() - int(z.avail_out);
            if (made > 0)
                chunk("IDAT", packed.left(made));
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < layout.height; ++y) {
        row.fill(0);
        qint64 bit = 8;
        for (int x = 0; x < layout.width; ++x) {
            layout.pixel(x, y, samples);
            for (int c = 0; c < n; ++c, bit += layout.depth) {
                uchar *at = reinterpret_cast<uchar *>(row.data()) + bit / 8;
                if (layout.depth == 16)
                    qToBigEndian<quint16>(samples[c], at);
                else if (layout.depth == 8)
                    *at = uchar(samples[c]);
                else
                    *at |= uchar(samples[c] << (8 - layout.depth - bit % 8));
            }
        }
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = uInt(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    chunk("IEND", {});
    return written;
}

} // namespace vantrel::test
