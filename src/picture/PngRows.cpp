#include "PngRows.h"

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace vantrel::PngRows {

namespace {

void readData(png_structp png, png_bytep data, png_size_t length)
{
    auto *file = static_cast<QIODevice *>(png_get_io_ptr(png));
    // This callback has no result by which to report a short read, so png_error leaves through
    // onError and does not come back here.
    if (file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "short read");
}

void onError(png_structp png, png_const_charp)
{
    // Lands at the latest setjmp on this struct, where 1 is returned and start or rows gives
    // false.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: only plain data lives between its setjmp and the jump.
struct Reader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool start(Reader &r, QIODevice &file, png_uint_32 &width, png_uint_32 &height, int &interlace)
{
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!r.png)
        return false;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return false;
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &file, readData);
    // No chunk can be longer than the file: one that says so fails before anything is allocated for
    // it. libpng's own bound stays the most.
    if (!file.isSequential() && file.size() > file.pos())
        png_set_chunk_malloc_max(
            r.png, png_alloc_size_t(std::min<qint64>(file.size() - file.pos(), PNG_USER_CHUNK_MALLOC_MAX)));
    png_read_info(r.png, r.info);
    int depth = 0, colour = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Every kind of PNG as 8-bit RGBA.
    if (depth == 16)
        png_set_strip_16(r.png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) == png_size_t(width) * 4;
}

// Reads rows until `last`, handing each of those from `first` on to `take`; false on an error.
template <typename Take> bool rows(Reader &r, png_bytep row, png_uint_32 first, png_uint_32 last, Take &take)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    // Rows above `first` are decoded as well and dropped: the compressed stream can only be read
    // from its start.
    for (png_uint_32 y = 0; y <= last; ++y) {
        png_read_row(r.png, row, nullptr);
        if (y >= first)
            take(y - first, row);
    }
    return true;
}

} // namespace

bool chunksFit(QIODevice &file)
{
    if (file.isSequential())
        return true;
    const qint64 start = file.pos(), end = file.size();
    if (file.peek(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return true;
    bool fit = true;
    // Eight bytes a chunk, its length and type; its data and CRC are skipped.
    for (qint64 at = start + 8; at + 8 <= end && file.seek(at);) {
        char head[8];
        if (file.read(head, 8) != 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length > PNG_UINT_31_MAX || qint64(length) > end - at - 8) {
            // A short IDAT is a file cut off, which Qt's reader shows as far as it goes.
            fit = QByteArray(head + 4, 4) == "IDAT";
            break;
        }
        // Qt's reader reads the chunks after the pixels too, up to the end.
        if (QByteArray(head + 4, 4) == "IEND")
            break;
        at += 8 + qint64(length) + 4;
    }
    file.seek(start);
    return fit;
}

bool readable(QIODevice &file)
{
    const QByteArray head = file.peek(29);
    // The signature, then IHDR: width, height, depth, colour type, compression, filter, interlace.
    return head.size() == 29 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR" &&
           head.at(28) == 0;
}

QImage read(QIODevice &file, const QRect &clip, const QSize &size)
{
    // Only ever smaller: each output pixel averages at least one source pixel.
    if (clip.isEmpty() || size.isEmpty() || size.width() > clip.width() || size.height() > clip.height())
        return {};
    // A damaged file, whichever reader is asked.
    if (!chunksFit(file))
        return {};
    Reader r;
    png_uint_32 width = 0, height = 0;
    int interlace = 0;
    if (!start(r, file, width, height, interlace) || interlace != PNG_INTERLACE_NONE ||
        !QRect(0, 0, int(width), int(height)).contains(clip))
        return {};
    QImage out(size, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    std::vector<png_byte> row(size_t(width) * 4);
    const int ow = size.width(), oh = size.height(), cw = clip.width(), ch = clip.height();
    // Each output pixel is the average of the source pixels that fall on it.
    std::vector<int> columnOf(static_cast<size_t>(cw));
    std::vector<quint32> perColumn(size_t(ow), 0);
    for (int x = 0; x < cw; ++x) {
        columnOf[size_t(x)] = int(qint64(x) * ow / cw);
        ++perColumn[size_t(columnOf[size_t(x)])];
    }
    std::vector<quint32> sums(size_t(ow) * 4, 0);
    int outRow = 0, rowsIn = 0;
    const auto emitRow = [&](int oy) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(oy));
        for (int ox = 0; ox < ow; ++ox) {
            const quint32 n = perColumn[size_t(ox)] * quint32(rowsIn);
            const quint32 *s = &sums[size_t(ox) * 4];
            line[ox] = n ? qRgba(int(s[0] / n), int(s[1] / n), int(s[2] / n), int(s[3] / n)) : 0;
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsIn = 0;
    };
    auto take = [&](png_uint_32 y, png_bytep pixels) {
        const int target = int(qint64(y) * oh / ch);
        if (target > outRow)
            emitRow(outRow++);
        const png_byte *p = pixels + size_t(clip.x()) * 4;
        for (int x = 0; x < cw; ++x, p += 4) {
            quint32 *s = &sums[size_t(columnOf[size_t(x)]) * 4];
            s[0] += p[0];
            s[1] += p[1];
            s[2] += p[2];
            s[3] += p[3];
        }
        ++rowsIn;
    };
    if (!rows(r, row.data(), png_uint_32(clip.y()), png_uint_32(clip.y() + ch - 1), take))
        return {};
    while (outRow < oh)
        emitRow(outRow++);
    return out;
}

} // namespace vantrel::PngRows
