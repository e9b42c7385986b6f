#include "PictureDecoder.h"

#include "PngRows.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace PictureDecoder {

// A GIF decodes to its logical screen and its frames together, whatever size its first frame tells:
// a screen 0 wide and 63,232 high around a frame of 319 x 8 decodes to 319 x 63,232.
QSize gifScreen(QFile &file)
{
    const QByteArray head = file.peek(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto le16 = [&head](int at) { return int(uchar(head[at])) | int(uchar(head[at + 1])) << 8; };
    return QSize(le16(6), le16(8));
}

qint64 progressiveJpegBytes(QIODevice &file)
{
    // From the file's start wherever a reader has left it (reading the size moves it on), and left
    // where it was.
    const qint64 was = file.pos();
    if (was != 0 && !file.seek(0))
        return 0;
    const QByteArray head = file.peek(64 * 1024);
    if (was != 0)
        file.seek(was);
    const auto byte = [&head](int at) { return at < head.size() ? int(uchar(head[at])) : -1; };
    const auto be16 = [&byte](int at) {
        return byte(at) < 0 || byte(at + 1) < 0 ? -1 : byte(at) << 8 | byte(at + 1);
    };
    if (byte(0) != 0xff || byte(1) != 0xd8)
        return 0;
    // Segment after segment up to the frame header.
    for (int at = 2; at + 4 <= head.size();) {
        if (byte(at) != 0xff)
            return 0;
        const int marker = byte(at + 1);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        const int length = be16(at + 2);
        if (length < 2)
            return 0;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // Progressive: SOF2, SOF6, SOF10, SOF14.
            if (marker != 0xc2 && marker != 0xc6 && marker != 0xca && marker != 0xce)
                return 0;
            const qint64 height = be16(at + 5), width = be16(at + 7);
            const int components = byte(at + 9);
            if (height <= 0 || width <= 0 || components <= 0)
                return 0;
            int hMax = 1, vMax = 1;
            for (int c = 0; c < components; ++c) {
                hMax = std::max(hMax, byte(at + 11 + 3 * c) >> 4);
                vMax = std::max(vMax, byte(at + 11 + 3 * c) & 15);
            }
            qint64 bytes = 0;
            for (int c = 0; c < components; ++c) {
                const int h = std::max(1, byte(at + 11 + 3 * c) >> 4),
                          v = std::max(1, byte(at + 11 + 3 * c) & 15);
                const qint64 blocksAcross = (width * h / hMax + 7) / 8,
                             blocksDown = (height * v / vMax + 7) / 8;
                bytes += blocksAcross * blocksDown * 64 * 2;
            }
            return bytes;
        }
        at += 2 + length;
    }
    return 0;
}

bool plausibleSize(QSize declared, qint64 fileBytes)
{
    const qint64 pixels = qint64(declared.width()) * declared.height();
    return pixels <= kPixelsAlwaysPlausible || pixels <= kMostPixelsPerByte * fileBytes;
}

namespace {

FileStamp stampFrom(const struct stat &st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec, qint64(st.st_ino),
            qint64(st.st_dev)};
}

qint64 wallNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

FileStamp stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampFrom(st);
}

FileStamp settledStampOf(const QString &path, qint64 quietNs, qint64 mostNs)
{
    constexpr qint64 kLookAgainNs = 250'000'000;
    const qint64 giveUp = wallNs() + mostNs;
    FileStamp stamp = stampOf(path);
    // Left alone for a while: whole. Changed just now: whole once two looks a moment apart agree.
    if (!stamp.exists() || wallNs() - stamp.changedNs >= quietNs)
        return stamp;
    for (;;) {
        const timespec nap{0, long(kLookAgainNs)};
        nanosleep(&nap, nullptr);
        const FileStamp again = stampOf(path);
        if (again == stamp || !again.exists() || wallNs() >= giveUp)
            return again;
        stamp = again;
    }
}

bool openRegularFile(const QString &path, QFile &file, qint64 *bytes, FileStamp *stamp)
{
    // Opened without waiting, then checked: a FIFO or a device named like a picture is refused
    // instead of blocking the event loop, also if it replaced a regular file a moment ago.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (bytes)
        *bytes = qint64(st.st_size);
    if (stamp)
        *stamp = stampFrom(st);
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

QRect storedRect(const QRect &upright, QSize stored, int transformation)
{
    // The reader mirrors and flips first, then turns a quarter clockwise; this undoes it in reverse.
    QRect r = upright;
    if (transformation & QImageIOHandler::TransformationRotate90)
        r = QRect(r.y(), stored.height() - r.x() - r.width(), r.height(), r.width());
    if (transformation & QImageIOHandler::TransformationMirror)
        r.moveLeft(stored.width() - r.x() - r.width());
    if (transformation & QImageIOHandler::TransformationFlip)
        r.moveTop(stored.height() - r.y() - r.height());
    return r;
}

namespace {

// What Qt's reader would allocate to decode the whole picture: 16-bit PNGs at 8 bytes a pixel.
qint64 wholeDecodeBytes(QIODevice &file, QSize stored)
{
    // From the file's start: reading the size has moved it on.
    const qint64 was = file.pos();
    if (was != 0 && !file.seek(0))
        return 0;
    const QByteArray head = file.peek(25);
    if (was != 0)
        file.seek(was);
    const int bytesPerPixel = head.size() == 25 && head.startsWith("\x89PNG") && head.at(24) == 16 ? 8 : 4;
    return qint64(stored.width()) * stored.height() * bytesPerPixel;
}

// Upright, as the reader would turn it: mirrored and flipped first, then a quarter turn clockwise.
QImage turned(QImage image, int turn)
{
    if (turn & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(turn & QImageIOHandler::TransformationMirror,
                               turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace

Decoded load(const QString &path, const std::function<QSize(QSize)> &drawnSize,
             const std::function<QRect(QSize drawn)> &seenPart)
{
    Decoded out;
    QFile file;
    qint64 bytes = 0;
    if (!openRegularFile(path, file, &bytes, &out.stamp))
        return out;
    // A PNG whose chunks claim more than the file holds is damaged, as a file Qt cannot read is.
    if (!PngRows::chunksFit(file))
        return out;
    // Large PNGs are read a row at a time, where Qt's reader would hold the whole picture at once.
    const bool pngRows = PngRows::readable(file);
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    // The bytes decide the format, not the name: one try, no second reading by another decoder.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize screen = gifScreen(file);
    const QSize stored = reader.size();
    // A header that declares no picture (nothing wide or high) or far more than the file can hold, or
    // a progressive JPEG that would need more memory than a flash may take.
    if (stored.isValid() && (stored.isEmpty() || !plausibleSize(stored.expandedTo(screen), bytes)))
        return out;
    if (progressiveJpegBytes(file) > kMostProgressiveBytes) {
        out.refused = Refusal::MemoryLimit;
        return out;
    }
    QImage image;
    QSize drawn;
    QRect part;
    if (stored.isValid() && !stored.isEmpty()) {
        const int turn = int(reader.transformation());
        out.size = (turn & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
        drawn = drawnSize(out.size);
        if (drawn.isEmpty())
            return out;
        part = seenPart ? seenPart(drawn) & QRect(QPoint(0, 0), drawn) : QRect(QPoint(0, 0), drawn);
        if (part.isEmpty())
            return out;
        const QSize wanted = (turn & QImageIOHandler::TransformationRotate90) ? drawn.transposed() : drawn;
        const QRect clip = stored != wanted ? QRect(QPoint(0, 0), stored) : storedRect(part, stored, turn);
        const QSize out = stored != wanted ? wanted : clip.size();
        if (pngRows && wholeDecodeBytes(file, stored) > kRowByRowBytes && out.width() <= clip.width() &&
            out.height() <= clip.height() && file.seek(0)) {
            image = turned(PngRows::read(file, clip, out), turn);
        } else {
            if (stored != wanted)
                reader.setScaledSize(wanted);
            else if (part.size() != drawn)
                // At its own size only the part seen is read; a reader that cannot cut reads it all
                // and Qt cuts it.
                reader.setClipRect(clip);
            image = reader.read();
        }
        if (!image.isNull() && image.size() == drawn && part.size() != drawn)
            image = image.copy(part);
    } else {
        // A format that cannot tell its size without decoding: decoded once, within the limit.
        image = reader.read();
        out.size = image.size();
        if (!image.isNull()) {
            drawn = drawnSize(out.size);
            part = seenPart ? seenPart(drawn) & QRect(QPoint(0, 0), drawn) : QRect(QPoint(0, 0), drawn);
            if (image.size() != drawn)
                image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (part.size() != drawn)
                image = image.copy(part);
        }
    }
    if (image.isNull() || drawn.isEmpty() || part.isEmpty())
        return out;
    if (image.size() != part.size())
        image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(part);
    out.part = part;
    out.pixels = image.convertToFormat(QImage::Format_RGB32);
    return out;
}

QSize uprightSize(const QString &path)
{
    return load(path, [](QSize) { return QSize(); }).size;
}

QImage decode(const QString &path, QSize size)
{
    return load(path, [size](QSize) { return size; }).pixels;
}

} // namespace PictureDecoder
} // namespace vantrel
