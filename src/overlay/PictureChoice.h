#pragma once

#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QRandomGenerator;

namespace vantrel {

namespace PictureChoice {

// The next row of `rowCount` to flash: at random, or the row after `listPosition` (wrapping to 0).
// -1 when there is no row to choose at random; list order then still moves `listPosition` to 0.
int ChooseNextRow(int rowCount, bool random, int &listPosition, QRandomGenerator &randomizer);

struct Placement
{
    double scale = 0; // PictureScale: changed only in fill-screen mode
    QSize canvas;     // the composed picture
    QSize drawn;      // the part of the canvas the picture covers, and the window's size
    int left = 0;     // the window's place on the screen
    int top = 0;
};

// Centred at natural size, or scaled to the screen's full width (landscape) or full height (portrait
// and square), with the arithmetic done in doubles and truncated where the rules say.
Placement ComputePlacement(QSize picture, bool fillScreen, int screenWidth, int screenHeight,
                           double pictureScale);

} // namespace PictureChoice

// Decoding picture files for the flashes: upright like a camera shows them, at the size they will be
// drawn, and within a memory limit, so a huge or broken file costs a refusal rather than the program.
namespace PictureDecoder {

// A deliberate limit for one decoded image. 256 MiB admits a 50-megapixel photo at full size (about
// 200 MiB) and refuses absurd sizes before any pixel is decoded.
constexpr int kAllocationLimitMiB = 256;

// No real picture file stores more pixels per byte than this: deflate (PNG, TIFF) packs at most
// 1032 bytes into one, which for 1-bit pixels is about 8,300 pixels a byte; GIF's LZW and JPEG pack
// fewer. A file that declares more is refused before anything is decoded (a few bytes claiming
// 50 megapixels would otherwise cost hundreds of megabytes and seconds at every flash). Small
// pictures always pass.
constexpr qint64 kMostPixelsPerByte = 20000;
constexpr qint64 kPixelsAlwaysPlausible = 1000 * 1000;
bool plausibleSize(QSize declared, qint64 fileBytes);

// Opens `path` for reading only when it is a regular file (after following symbolic links), never
// waiting on a FIFO or a device. `bytes` gets its size.
bool openRegularFile(const QString &path, QFile &file, qint64 *bytes = nullptr);

struct Decoded
{
    QSize size;    // upright pixel size; empty when the file is not a picture Qt can decode
    QImage pixels; // at the drawn size; null when nothing is to be drawn or decoding failed
};

// Opens the file once: reads its upright size, asks `drawnSize` for the size it will be drawn at, and
// decodes it at that size. An empty drawn size reads the header only.
Decoded load(const QString &path, const std::function<QSize(QSize)> &drawnSize);

// The upright pixel size, or an empty size when the file is not a picture Qt can decode.
QSize uprightSize(const QString &path);

// The picture at `size` (upright), or a null image when it cannot be decoded.
QImage decode(const QString &path, QSize size);

} // namespace PictureDecoder
} // namespace vantrel
