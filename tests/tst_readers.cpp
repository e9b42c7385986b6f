// The row-by-row PNG reader against Qt's own reader: every kind of PNG, parts of it, and parts made
// smaller; large PNGs of each kind flashing what is seen of them; and the seen part of a turned
// camera photo, read from where it lies in the stored picture.
#include "picture/PictureDecoder.h"
#include "picture/PngRows.h"
#include "support/PngChunks.h"
#include "support/PngWriter.h"
#include "support/TestFiles.h"
#include "support/TurnedJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <utility>
#include <zlib.h>

using namespace vantrel;
using test::Grey;
using test::GreyAlpha;
using test::Palette;
using test::PngLayout;
using test::Rgb;
using test::Rgba;
using test::writePng;

namespace {

QByteArray png(const PngLayout &layout)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writePng(out, layout);
    return out.data();
}

// Samples that differ from pixel to pixel, row to row and channel to channel, every value of the depth
// taken somewhere (0 and the most among them).
quint16 sample(int x, int y, int c, int depth)
{
    const int most = (1 << depth) - 1;
    return quint16((x * 37 + y * 101 + c * 53 + x * y) % (most + 1));
}

PngLayout kind(int colour, int depth, int width = 43, int height = 29)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colour = colour;
    layout.depth = depth;
    const int n = test::pngChannels(colour);
    layout.pixel = [n, depth](int x, int y, quint16 *s) {
        for (int c = 0; c < n; ++c)
            s[c] = sample(x, y, c, depth);
    };
    if (colour == Palette)
        for (int i = 0; i < (1 << depth); ++i)
            layout.palette += QByteArray(1, char(i * 7)) + char(255 - i * 3) + char(i * 13 + 5);
    return layout;
}

QImage qtReads(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

QImage rowsRead(const QByteArray &bytes, const QRect &clip, const QSize &size)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    if (!PngRows::readable(file))
        return {};
    return PngRows::read(file, clip, size);
}

// Where two images differ by more than `within` in a channel; colour is not compared where both are
// fully transparent. Empty when they agree.
QString difference(const QImage &a, const QImage &b, int within)
{
    if (a.size() != b.size() || a.isNull())
        return QStringLiteral("%1x%2 against %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const bool clear = qAlpha(p) == 0 && qAlpha(q) == 0;
            if (std::abs(qAlpha(p) - qAlpha(q)) > within ||
                (!clear &&
                 (std::abs(qRed(p) - qRed(q)) > within || std::abs(qGreen(p) - qGreen(q)) > within ||
                  std::abs(qBlue(p) - qBlue(q)) > within)))
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(p, 8, 16, QLatin1Char('0'))
                    .arg(q, 8, 16, QLatin1Char('0'));
        }
    return {};
}

// Each pixel of `part` of `image` averaged over the blocks of `factor` x `factor` it is made of.
QImage averaged(const QImage &image, const QRect &part, int factor)
{
    QImage out(part.size() / factor, QImage::Format_ARGB32);
    for (int oy = 0; oy < out.height(); ++oy)
        for (int ox = 0; ox < out.width(); ++ox) {
            int sum[4] = {};
            for (int y = 0; y < factor; ++y)
                for (int x = 0; x < factor; ++x) {
                    const QRgb p = image.pixel(part.x() + ox * factor + x, part.y() + oy * factor + y);
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                }
            const int n = factor * factor;
            out.setPixel(ox, oy, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
        }
    return out;
}

// A large picture's colour at a pixel: blocks of 100 x 100, each of its own.
int block(int x, int y, int c)
{
    return (x / 100 * 40 + y / 100 * 17 + c * 90) % 256;
}

// `bytes` with `chunk` put in after IHDR (the signature and IHDR take the first 33 bytes).
QByteArray withChunk(const QByteArray &bytes, const QByteArray &chunk)
{
    return bytes.left(33) + chunk + bytes.mid(33);
}

// A chunk of `type` whose length claims `claimed` bytes, followed by what it really holds.
QByteArray lyingChunk(const char *type, const QByteArray &data, quint32 claimed)
{
    QByteArray chunk = test::pngChunk(type, data);
    qToBigEndian<quint32>(claimed, chunk.data());
    return chunk;
}

QByteArray deflated(const QByteArray &plain)
{
    QByteArray packed(int(compressBound(uLong(plain.size()))), 0);
    uLongf made = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &made,
             reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()));
    return packed.left(int(made));
}

// What the fuzzer found: a 12 x 8 palette PNG of 187 bytes whose tEXt chunk claims 0x50000025 bytes.
const char kFuzzedPng[] =
    "89504e470d0a1a0a0000000d494844520000000c000000080103000000f72a8cb20000000467414d410000b18f0bfc61"
    "05000000206348524d00007a26000080840000fa00000080e8000075300000ea6000003a98000017709cba513c000000"
    "06504c5445ff0000ffffff411d341100000001624b474401ff000006500000257445587464616d6f6469667900323032"
    "362d3132a031335430343a333a323a35302b30303a3030a5c31406010000b10000000049454e44ae426082";

} // namespace

class ReadersTest : public QObject
{
    Q_OBJECT
private slots:
    void everyKindOfPng_data();
    void everyKindOfPng();
    void partsAndSmallerParts_data();
    void partsAndSmallerParts();
    void whatTheReaderRefuses();
    void chunksThatClaimMoreThanTheFile_data();
    void chunksThatClaimMoreThanTheFile();
    void largePngsFlashWhatIsSeen_data();
    void largePngsFlashWhatIsSeen();
    void seenPartOfATurnedPhoto_data();
    void seenPartOfATurnedPhoto();
    void turnedPhotoShowsExactlyItsPart_data();
    void turnedPhotoShowsExactlyItsPart();
};

void ReadersTest::everyKindOfPng_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QByteArray>("transparency");
    for (const int depth : {1, 2, 4, 8, 16})
        QTest::addRow("grey, %d bits", depth) << int(Grey) << depth << QByteArray();
    QTest::newRow("grey, one of them transparent") << int(Grey) << 8 << QByteArray("\0\x2a", 2);
    for (const int depth : {8, 16})
        QTest::addRow("grey and alpha, %d bits", depth) << int(GreyAlpha) << depth << QByteArray();
    for (const int depth : {8, 16})
        QTest::addRow("RGB, %d bits", depth) << int(Rgb) << depth << QByteArray();
    QTest::newRow("RGB, one colour transparent") << int(Rgb) << 8 << QByteArray("\0\0\0\x35\0\x6a", 6);
    for (const int depth : {8, 16})
        QTest::addRow("RGBA, %d bits", depth) << int(Rgba) << depth << QByteArray();
    for (const int depth : {1, 2, 4, 8})
        QTest::addRow("palette, %d bits", depth) << int(Palette) << depth << QByteArray();
    QTest::newRow("palette, some entries translucent")
        << int(Palette) << 8 << QByteArray("\0\x40\x80\xc0\xff\x10", 6);
}

// Read whole at its own size, every kind of PNG gives what Qt's reader gives, but for the rounding of
// 16 bits to 8.
void ReadersTest::everyKindOfPng()
{
    QFETCH(int, colour);
    QFETCH(int, depth);
    QFETCH(QByteArray, transparency);
    PngLayout layout = kind(colour, depth);
    layout.transparency = transparency;
    const QByteArray bytes = png(layout);
    const QImage qt = qtReads(bytes);
    QVERIFY(!qt.isNull());
    const QRect all(0, 0, layout.width, layout.height);
    const QImage rows = rowsRead(bytes, all, all.size());
    QVERIFY2(!rows.isNull(), "not read");
    const QString wrong = difference(rows, qt, depth == 16 ? 1 : 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void ReadersTest::partsAndSmallerParts_data()
{
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<int>("factor");
    QTest::newRow("all of it") << QRect(0, 0, 90, 60) << 1;
    QTest::newRow("a part off the middle") << QRect(17, 11, 40, 30) << 1;
    QTest::newRow("a strip at the right") << QRect(71, 0, 19, 60) << 1;
    QTest::newRow("a strip at the bottom") << QRect(0, 52, 90, 8) << 1;
    QTest::newRow("one pixel") << QRect(89, 59, 1, 1) << 1;
    QTest::newRow("a part at half its size") << QRect(17, 11, 40, 30) << 2;
    QTest::newRow("a part at a third of its size") << QRect(5, 3, 81, 57) << 3;
}

// A part is the part of the picture Qt reads, from where it lies; made smaller, each pixel is the
// average of those it covers.
void ReadersTest::partsAndSmallerParts()
{
    QFETCH(QRect, clip);
    QFETCH(int, factor);
    for (const auto &[colour, depth] :
         {std::pair{int(Rgb), 8}, std::pair{int(Rgba), 16}, std::pair{int(GreyAlpha), 8}}) {
        const QByteArray bytes = png(kind(colour, depth, 90, 60));
        const QImage qt = qtReads(bytes);
        const QImage expected = factor == 1 ? qt.copy(clip) : averaged(qt, clip, factor);
        const QImage rows = rowsRead(bytes, clip, clip.size() / factor);
        const QString wrong = difference(rows, expected, depth == 16 ? 1 : 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("colour type %1: %2").arg(colour).arg(wrong)));
    }
}

// Nothing larger than the part, no part beyond the picture, no interlaced PNG (which only a whole
// picture can be read of), nothing that is no PNG: a null image, never a crash.
void ReadersTest::whatTheReaderRefuses()
{
    const QByteArray bytes = png(kind(Rgb, 8, 90, 60));
    QVERIFY(!rowsRead(bytes, QRect(0, 0, 90, 60), QSize(90, 60)).isNull());
    QVERIFY(rowsRead(bytes, QRect(0, 0, 40, 30), QSize(41, 30)).isNull());
    QVERIFY(rowsRead(bytes, QRect(60, 40, 31, 20), QSize(31, 20)).isNull());
    QVERIFY(rowsRead(bytes, QRect(0, 0, 0, 30), QSize(0, 30)).isNull());
    QByteArray interlaced = bytes;
    interlaced[28] = 1;
    QBuffer file(&interlaced);
    file.open(QIODevice::ReadOnly);
    QVERIFY(!PngRows::readable(file));
    QVERIFY(rowsRead(bytes.left(bytes.size() / 2), QRect(0, 0, 90, 60), QSize(90, 60)).isNull());
    QVERIFY(rowsRead("GIF89a", QRect(0, 0, 1, 1), QSize(1, 1)).isNull());
}

void ReadersTest::chunksThatClaimMoreThanTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");
    for (const auto &[colour, depth] :
         {std::pair{int(Grey), 1}, std::pair{int(Grey), 16}, std::pair{int(Rgb), 8},
          std::pair{int(GreyAlpha), 16}, std::pair{int(Rgba), 8}, std::pair{int(Palette), 4}})
        QTest::addRow("colour type %d, %d bits", colour, depth) << png(kind(colour, depth)) << true;
    const QByteArray plain = png(kind(Rgb, 8));
    QTest::newRow("a long tEXt, all there")
        << withChunk(plain, test::pngChunk("tEXt", "Comment" + QByteArray(1, 0) + QByteArray(300000, 'x')))
        << true;
    QTest::newRow("a zTXt that unpacks to more than the file")
        << withChunk(plain,
                     test::pngChunk("zTXt", "Comment" + QByteArray(2, 0) + deflated(QByteArray(100000, 'y'))))
        << true;
    QTest::newRow("an iCCP that unpacks to more than the file")
        << withChunk(plain,
                     test::pngChunk("iCCP", "icc" + QByteArray(2, 0) + deflated(QByteArray(100000, 0))))
        << true;
    // Cut off in its pixels: Qt's reader decides what it shows of it.
    QTest::newRow("an IDAT cut short") << plain.left(plain.size() - 40) << true;
    QTest::newRow("no PNG") << QByteArray("GIF89a\x01\0\x01\0", 10) << true;

    // One byte more than the file holds after the chunk's length and type.
    const QByteArray data = "key" + QByteArray(1, 0) + "value";
    const int rest = plain.size() + 12 + data.size() - 33 - 8;
    for (const char *type : {"tEXt", "iCCP", "zTXt", "prVt"})
        QTest::addRow("a %s claiming a byte past the end", type)
            << withChunk(plain, lyingChunk(type, data, quint32(rest + 1))) << false;
    QTest::newRow("a tEXt claiming all that is left")
        << withChunk(plain, lyingChunk("tEXt", data, quint32(rest))) << true;
    QTest::newRow("a tEXt claiming more than a chunk may hold")
        << withChunk(plain, lyingChunk("tEXt", "key", 0x80000000u)) << false;
    QTest::newRow("the file the fuzzer found") << QByteArray::fromHex(kFuzzedPng) << false;
    // After the pixels, before IEND's twelve bytes: Qt's reader reads there as well.
    const auto beforeEnd = [&plain](const QByteArray &chunk) {
        return plain.chopped(12) + chunk + plain.right(12);
    };
    QTest::newRow("a tEXt after the pixels") << beforeEnd(test::pngChunk("tEXt", data)) << true;
    QTest::newRow("a tEXt after the pixels claiming a byte past the end")
        << beforeEnd(lyingChunk("tEXt", data, quint32(data.size() + 4 + 12 + 1))) << false;
}

// A chunk that claims more bytes than the file has left is a damaged file, told from eight bytes a
// chunk; everything else goes on to the readers, which read what they read before.
void ReadersTest::chunksThatClaimMoreThanTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(PngRows::chunksFit(buffer), fits);
    QCOMPARE(buffer.pos(), qint64(0));

    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    test::writeFile(path, bytes);
    const PictureDecoder::Decoded d = PictureDecoder::load(path, [](QSize s) { return s; });
    if (!fits) {
        // Refused as a file Qt cannot read is.
        QCOMPARE(d.size, QSize());
        QVERIFY(d.pixels.isNull());
        QCOMPARE(d.refused, PictureDecoder::Refusal::None);
        QVERIFY(rowsRead(bytes, QRect(0, 0, 1, 1), QSize(1, 1)).isNull());
        return;
    }
    if (!bytes.startsWith(test::pngSignature()))
        return;
    // What Qt's reader tells of it: the size in its header, and the picture if it reads one.
    QImageReader qt(path);
    const QSize size = qt.size();
    const QImage whole = qt.read().convertToFormat(QImage::Format_RGB32);
    if (size.isValid())
        QCOMPARE(d.size, size);
    else
        QVERIFY(d.size.isEmpty());
    QCOMPARE(d.pixels.isNull(), whole.isNull());
    if (!whole.isNull()) {
        const QString wrong = difference(d.pixels, whole, 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QImage rows = rowsRead(bytes, QRect(QPoint(), size), size);
        QVERIFY2(!rows.isNull(), "not read a row at a time");
        const QString rowsWrong = difference(rows, qtReads(bytes), 1);
        QVERIFY2(rowsWrong.isEmpty(), qPrintable(rowsWrong));
    }
}

void ReadersTest::largePngsFlashWhatIsSeen_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<QRect>("seen"); // at its own size; empty: all of it, at a third of its size
    QTest::newRow("RGB, a part at its own size") << int(Rgb) << QRect(1234, 567, 1000, 700);
    QTest::newRow("grey and alpha, a part at its own size") << int(GreyAlpha) << QRect(2345, 876, 1000, 700);
    QTest::newRow("grey and alpha, at a third of its size") << int(GreyAlpha) << QRect();
    QTest::newRow("RGBA, a part at its own size") << int(Rgba) << QRect(3001, 1200, 1000, 700);
}

// 16 bits a channel and 4200 x 2100: past what Qt's reader may decode whole, read a row at a time
// (which keeps each sample's high byte, where Qt's reader rounds: 0x80ff is 0x80 here, 0x81 there).
// Each kind flashes, and what it shows is the part of the picture that is seen.
void ReadersTest::largePngsFlashWhatIsSeen()
{
    QFETCH(int, colour);
    QFETCH(QRect, seen);
    QTemporaryDir dir;
    const QString path = dir.filePath("large.png");
    PngLayout layout;
    layout.width = 4200;
    layout.height = 2100;
    layout.colour = colour;
    layout.depth = 16;
    const int n = test::pngChannels(colour);
    const bool grey = colour == GreyAlpha;
    layout.pixel = [n, grey](int x, int y, quint16 *s) {
        for (int c = 0; c < n; ++c)
            s[c] = quint16(block(x, y, c) << 8 | 0xff);
        s[n - 1] = grey || n == 4 ? 0xffff : s[n - 1]; // opaque, its alpha last
    };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(writePng(file, layout));
    file.close();
    QVERIFY(qint64(layout.width) * layout.height * 8 > PictureDecoder::kRowByRowBytes);

    const bool part = !seen.isEmpty();
    const QSize drawn = part ? QSize(4200, 2100) : QSize(1400, 700);
    std::function<QRect(QSize)> seenPart;
    if (part)
        seenPart = [&](QSize) { return seen; };
    const PictureDecoder::Decoded d = PictureDecoder::load(
        path, [&](QSize) { return drawn; }, seenPart);
    QCOMPARE(d.size, QSize(4200, 2100));
    QVERIFY2(!d.pixels.isNull(), "nothing to flash");
    const QRect shown = part ? seen : QRect(QPoint(), drawn);
    QCOMPARE(d.part, shown);
    QCOMPARE(d.pixels.size(), shown.size());
    // Each block's middle, in the picture's own pixels.
    const int scale = part ? 1 : 3;
    for (int by = 50; by < 2100; by += 100)
        for (int bx = 50; bx < 4200; bx += 100) {
            const QPoint at = QPoint(bx, by) / scale - shown.topLeft();
            if (!QRect(QPoint(), shown.size()).contains(at))
                continue;
            const int r = block(bx, by, 0), g = grey ? r : block(bx, by, 1), b = grey ? r : block(bx, by, 2);
            QVERIFY2(d.pixels.pixel(at) == qRgb(r, g, b),
                     qPrintable(QStringLiteral("at %1,%2 of the picture: %3, not %4")
                                    .arg(bx)
                                    .arg(by)
                                    .arg(d.pixels.pixel(at), 8, 16, QLatin1Char('0'))
                                    .arg(qRgb(r, g, b), 8, 16, QLatin1Char('0'))));
        }
}

void ReadersTest::seenPartOfATurnedPhoto_data()
{
    QTest::addColumn<int>("turn");
    QTest::addColumn<QRect>("upright");
    QTest::addColumn<QRect>("stored");
    // Stored 320 x 200. Worked out pixel by pixel: a mirror takes column x to 319 - x, a flip row y to
    // 199 - y, and a quarter turn clockwise then takes (x, y) to (199 - y, x).
    const QRect part(50, 60, 110, 90); // columns 50-159, rows 60-149 of the upright photo
    const QRect stored[] = {{50, 60, 110, 90}, {160, 60, 110, 90}, {50, 50, 110, 90}, {160, 50, 110, 90},
                            {60, 40, 90, 110}, {170, 40, 90, 110}, {60, 50, 90, 110}, {170, 50, 90, 110}};
    // Its last pixel, bottom right as seen.
    const QPoint corner[] = {{319, 199}, {0, 199}, {319, 0}, {0, 0}, {319, 0}, {0, 0}, {319, 199}, {0, 199}};
    for (int i = 0; i < 8; ++i) {
        const int turn = test::kEveryTurn[i];
        const QSize upright =
            turn & QImageIOHandler::TransformationRotate90 ? QSize(200, 320) : QSize(320, 200);
        QTest::addRow("turned %d, a part off the middle", turn) << turn << part << stored[i];
        QTest::addRow("turned %d, its last pixel", turn)
            << turn << QRect(upright.width() - 1, upright.height() - 1, 1, 1)
            << QRect(corner[i], QSize(1, 1));
        QTest::addRow("turned %d, all of it", turn)
            << turn << QRect(QPoint(), upright) << QRect(0, 0, 320, 200);
    }
}

// Where a part of a turned photo lies in the picture as stored, which is what its reader cuts.
void ReadersTest::seenPartOfATurnedPhoto()
{
    QFETCH(int, turn);
    QFETCH(QRect, upright);
    QFETCH(QRect, stored);
    QCOMPARE(PictureDecoder::storedRect(upright, QSize(320, 200), turn), stored);
}

void ReadersTest::turnedPhotoShowsExactlyItsPart_data()
{
    QTest::addColumn<int>("turn");
    for (const int turn : test::kEveryTurn)
        QTest::addRow("turned %d", turn) << turn;
}

// A turned photo flashes exactly the part seen of it, pixel for pixel as Qt shows the whole photo,
// along each edge of the part and at each edge of the photo. Grey, so that no colour is smoothed
// across the cut, and every column unlike its neighbours, so that a part one pixel aside shows.
void ReadersTest::turnedPhotoShowsExactlyItsPart()
{
    QFETCH(int, turn);
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.jpg");
    QImage stored(323, 203, QImage::Format_Grayscale8);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.scanLine(y)[x] = uchar(x % 2 ? 40 + (x * 7 + y) % 60 : 160 + (x * 11 + y * 3) % 90);
    QBuffer bytes;
    QVERIFY(bytes.open(QIODevice::WriteOnly));
    QImageWriter writer(&bytes, "jpg");
    writer.setQuality(100);
    QVERIFY(writer.write(stored));
    test::writeFile(path, test::withOrientation(bytes.data(), turn));
    QImageReader qt(path);
    qt.setAutoTransform(true);
    QCOMPARE(int(qt.transformation()), turn);
    const QImage whole = qt.read().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!whole.isNull());
    const QSize upright = whole.size();
    QCOMPARE(upright, turn & QImageIOHandler::TransformationRotate90 ? QSize(203, 323) : QSize(323, 203));

    const QRect parts[] = {
        {50, 60, 110, 90},                                     // off the middle
        {0, 0, 37, 53},                                        // top left
        {upright.width() - 41, upright.height() - 29, 41, 29}, // bottom right
        {0, upright.height() - 17, 1, 17},                     // one column, at the left
        {upright.width() - 1, 5, 1, upright.height() - 10},    // one column, at the right
        {9, upright.height() / 2, upright.width() - 18, 1},    // one row
    };
    for (const QRect &seen : parts) {
        const PictureDecoder::Decoded d = PictureDecoder::load(
            path, [](QSize s) { return s; }, [&](QSize) { return seen; });
        const QString where = QStringLiteral("part %1,%2 %3x%4")
                                  .arg(seen.x())
                                  .arg(seen.y())
                                  .arg(seen.width())
                                  .arg(seen.height());
        QVERIFY2(d.size == upright, qPrintable(where));
        QVERIFY2(d.part == seen, qPrintable(where));
        const QString wrong = difference(d.pixels, whole.copy(seen), 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(where + ": " + wrong));
    }
}

QTEST_MAIN(ReadersTest)
#include "tst_readers.moc"
