#include "PictureChoice.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace PictureChoice {

int ChooseNextRow(int rowCount, bool random, int &listPosition, QRandomGenerator &randomizer)
{
    if (random)
        return rowCount > 0 ? int(randomizer.bounded(rowCount)) : -1;
    // From -1 this starts at row 0; with 3 rows, 2 steps to 3 and wraps to 0. An empty list also
    // gives 0, so callers check the row against the count.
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
    // The picture's shape alone decides, so the other side may overflow: 1000x900 on 1920x1080
    // scales by 1.92 to 1728 high, with top -324.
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

Decoded load(const QString &path, const std::function<QSize(QSize)> &drawnSize,
             const std::function<QRect(QSize drawn)> &seenPart)
{
    Decoded out;
    QFile file;
    qint64 bytes = 0;
    if (!openRegularFile(path, file, &bytes, &out.stamp))
        return out;
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    // The bytes decide the format, not the name: one try, no second reading by another decoder.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize screen = gifScreen(file);
    const QSize stored = reader.size();
    // A header that declares no picture (nothing wide or high) or far more than the file can hold.
    if (stored.isValid() && (stored.isEmpty() || !plausibleSize(stored.expandedTo(screen), bytes)))
        return out;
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
        if (stored != wanted)
            reader.setScaledSize(wanted);
        else if (part.size() != drawn)
            // At its own size only the part seen is read; a reader that cannot cut reads it all and
            // Qt cuts it.
            reader.setClipRect(storedRect(part, stored, turn));
        image = reader.read();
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
