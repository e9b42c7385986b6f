#pragma once

#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace vantrel {

// Decoding picture files for the flashes and the picture list's preview: upright like a camera shows them, at
// the size they will be drawn, and within a memory limit, so a huge or broken file costs a refusal rather
// than the program.
namespace PictureDecoder {

// A deliberate limit for one decoded image. 256 MiB admits a 50-megapixel photo at full size (about
// 200 MiB) and refuses absurd sizes before any pixel is decoded.
constexpr int kAllocationLimitMiB = 256;

// A PNG whose whole decoding would take more than this is read a row at a time (PngRows), at 8 bits a
// channel, keeping only what is drawn: a 16-bit photo of 50 megapixels flashes like its 8-bit twin.
constexpr qint64 kRowByRowBytes = 64 * 1024 * 1024;

// No real picture file stores more pixels per byte than this: deflate (PNG, TIFF) packs at most
// 1032 bytes into one, which for 1-bit pixels is about 8,300 pixels a byte; GIF's LZW and JPEG pack
// fewer. A file that declares more is refused before anything is decoded (a few bytes claiming
// 50 megapixels would otherwise cost hundreds of megabytes and seconds at every flash). Small
// pictures always pass.
constexpr qint64 kMostPixelsPerByte = 20000;
constexpr qint64 kPixelsAlwaysPlausible = 1000 * 1000;
bool plausibleSize(QSize declared, qint64 fileBytes);

// A progressive JPEG is decoded in passes over all of its coefficients, which the decoder keeps for
// the whole picture whatever size it is drawn at: two bytes for each sample of each component, about
// 150 MB for a 50-megapixel camera photo. One that would need more than this is refused, as a size
// the file cannot hold is: about 32 megapixels in the usual 4:2:0, 16 in 4:4:4.
constexpr qint64 kMostProgressiveBytes = 96 * 1024 * 1024;
// What the coefficients of the progressive JPEG in `file` take, read from its frame header; 0 for
// any other file.
qint64 progressiveJpegBytes(QIODevice &file);

// What tells one version of a file from another: a picture replaced or rewritten since it was read
// differs in one of these, also when a copy kept the old one's size and modification time (cp -p,
// rsync -a, a restored backup): its inode, or the time its inode last changed, differs. All -1 when
// there is no such file.
struct FileStamp
{
    qint64 bytes = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1; // the inode's change time, which no program sets back
    qint64 inode = -1;
    qint64 device = -1;
    bool exists() const { return bytes >= 0; }
    bool operator==(const FileStamp &o) const
    {
        return bytes == o.bytes && modifiedNs == o.modifiedNs && changedNs == o.changedNs &&
               inode == o.inode && device == o.device;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// A file that changed within the last `quietNs` may still be being written: it is looked at again a
// moment later, on the calling thread, until two looks agree (for at most `mostNs`). Returns its stamp
// then.
FileStamp settledStampOf(const QString &path, qint64 quietNs = 1'000'000'000, qint64 mostNs = 10'000'000'000);
// The stamp of the file at `path` now (symbolic links followed); only metadata is read.
FileStamp stampOf(const QString &path);

// Opens `path` for reading only when it is a regular file (after following symbolic links), never
// waiting on a FIFO or a device. `bytes` gets its size, `stamp` its stamp.
bool openRegularFile(const QString &path, QFile &file, qint64 *bytes = nullptr, FileStamp *stamp = nullptr);

// Where the upright picture `stored` of the given size is read from when the reader turns it upright
// with `transformation`: the rectangle `upright` of the turned picture, in the stored picture's pixels.
QRect storedRect(const QRect &upright, QSize stored, int transformation);

// Why a file was refused before any pixel was decoded, where the user can do something about it.
enum class Refusal
{
    None,
    MemoryLimit, // decoding it would take more memory than a flash may
};

struct Decoded
{
    QSize size;      // upright pixel size; empty when the file is not a picture Qt can decode
    QImage pixels;   // at the drawn size; null when nothing is to be drawn or decoding failed
    QRect part;      // where `pixels` lie in the picture at its drawn size: all of it, or the part asked
    FileStamp stamp; // of the file as it was opened
    Refusal refused = Refusal::None;
};

// Opens the file once: reads its upright size, asks `drawnSize` for the size it will be drawn at, and
// decodes it at that size. An empty drawn size reads the header only. With `seenPart`, only the part
// of the drawn picture it names is kept, and where the format can, only that part is decoded.
Decoded load(const QString &path, const std::function<QSize(QSize)> &drawnSize,
             const std::function<QRect(QSize drawn)> &seenPart = nullptr);

// The upright pixel size, or an empty size when the file is not a picture Qt can decode.
QSize uprightSize(const QString &path);

// The picture at `size` (upright), or a null image when it cannot be decoded.
QImage decode(const QString &path, QSize size);

} // namespace PictureDecoder
} // namespace vantrel
