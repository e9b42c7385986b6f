// Flashing files that are not plain pictures: too large to decode, 16 bits a channel, empty, cut off, a
// folder or a FIFO, or declaring sizes their bytes cannot hold.

#include "picture/PictureDecoder.h"
#include "support/OverlayRig.h"
#include "support/PngChunks.h"
#include "support/PngWriter.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QScreen>
#include <QTest>
#include <sys/stat.h>

using namespace vantrel;
using Rig = test::OverlayRig;
using test::twoColours;

namespace {

// A real PNG of any size whose pixels are all zero: the header says what it is, the data is tiny.
QByteArray hugePng(quint32 width, quint32 height)
{
    const QByteArray row(1 + int((width + 7) / 8), 0);
    QByteArray raw;
    raw.reserve(row.size() * 64);
    for (int i = 0; i < 64; ++i)
        raw += row; // only the first rows: a truncated picture, as a damaged file would be
    const QByteArray idat = qCompress(raw).mid(4);
    return test::pngSignature() + test::pngChunk("IHDR", test::pngHeader(width, height, 1, test::Grey)) +
           test::pngChunk("IDAT", idat) + test::pngChunk("IEND", {});
}

// A 16-bit RGB PNG of one colour, written a row at a time: its pixels would take hundreds of megabytes.
bool writeDeepPng(const QString &path, quint32 width, quint32 height, quint16 r, quint16 g, quint16 b)
{
    test::PngLayout layout;
    layout.width = int(width);
    layout.height = int(height);
    layout.colour = test::Rgb;
    layout.depth = 16;
    layout.pixel = [r, g, b](int, int, quint16 *samples) {
        samples[0] = r;
        samples[1] = g;
        samples[2] = b;
    };
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && test::writePng(file, layout) && file.flush();
}

// A GIF of a few bytes whose header declares a huge picture and whose data holds nothing.
QByteArray tinyGif(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](quint16 v) {
        gif += char(v & 0xff);
        gif += char(v >> 8);
    };
    le16(width);
    le16(height);
    gif += QByteArray("\x00\x00\x00", 3); // no colour table, background, aspect
    gif += ',';
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif += QByteArray("\x00\x02\x00;", 4); // no local table, LZW minimum code size, end, trailer
    return gif;
}

} // namespace

class UnusualFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void pictureTooLargeToDecodeIsNamed();
    void filesThatDoNotDecode_data();
    void filesThatDoNotDecode();
    void largePhotoFlashesAtItsDrawnSize();
    void deepPhotoFlashesLikeItsEightBitTwin();
};

// A camera's 50-megapixel progressive JPEG, refused for the memory its decoding would take, is named
// with that reason once, as a missing picture is; a small one beside it flashes, and a broken file
// stays as quiet as ever.
void UnusualFilesTest::pictureTooLargeToDecodeIsNamed()
{
    Rig rig;
    {
        // 8000 x 6250 in 4:2:0, written by Qt's own encoder: from a picture of eight bits a pixel,
        // so that making it takes 50 MB rather than 200.
        QImage camera(8000, 6250, QImage::Format_Indexed8);
        camera.setColorTable({qRgb(0, 128, 128), qRgb(200, 40, 40)});
        for (int y = 0; y < camera.height(); ++y)
            memset(camera.scanLine(y), (y / 500) % 2, size_t(camera.width()));
        QImageWriter writer(rig.picture("camera.jpg"), "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY2(writer.write(camera), qPrintable(writer.errorString()));
        QImage small(640, 480, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        QImageWriter smallWriter(rig.picture("small.jpg"), "jpeg");
        smallWriter.setProgressiveScanWrite(true);
        QVERIFY(smallWriter.write(small));
        test::writeFile(rig.picture("broken.jpg"), "\xff\xd8\xff\xe0 not a picture after all");
    }
    QCOMPARE(QImageReader(rig.picture("camera.jpg")).size(), QSize(8000, 6250));
    QFile file(rig.picture("camera.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(PictureDecoder::progressiveJpegBytes(file) > PictureDecoder::kMostProgressiveBytes);

    // The decoder says why it refused, and only then.
    const auto fit = [](QSize) { return QSize(1440, 878); };
    const PictureDecoder::Decoded refused = PictureDecoder::load(rig.picture("camera.jpg"), fit);
    QVERIFY(refused.pixels.isNull());
    QCOMPARE(refused.refused, PictureDecoder::Refusal::MemoryLimit);
    for (const char *name : {"small.jpg", "broken.jpg", "none.jpg"})
        QCOMPARE(PictureDecoder::load(rig.picture(name), fit).refused, PictureDecoder::Refusal::None);

    rig.state.FillScreen = true;
    rig.flashList.setNames({"camera.jpg", "small.jpg", "broken.jpg"});
    for (int i = 0; i < 6; ++i)
        rig.flashAndWait();
    QCOMPARE(rig.prompter.texts(), QStringList{"Image camera.jpg is too large to decode within the memory "
                                               "limit and cannot be displayed!"});
    QVERIFY(rig.prompter.shown[0].notice);
    QCOMPARE(rig.state.PictureName, QString("broken.jpg"));
    QVERIFY(rig.timerStarts >= 2);
}

void UnusualFilesTest::filesThatDoNotDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("kind"); // f: file, d: folder, p: FIFO
    QTest::newRow("empty file") << QByteArray() << 'f';
    QTest::newRow("text named .png") << QByteArray("just some notes\n") << 'f';
    QTest::newRow("folder named .png") << QByteArray() << 'd';
    QTest::newRow("20000 x 20000 PNG") << hugePng(20000, 20000) << 'f';
    // Opening a FIFO waits for a writer for ever: the flash must never try.
    QTest::newRow("FIFO named .png") << QByteArray() << 'p';
    // 26 bytes that declare 24840 x 2107: decoded, 200 MB and seconds at every flash.
    QTest::newRow("26-byte GIF declaring 52 megapixels") << tinyGif(24840, 2107) << 'f';
    // Found by the fuzzer: a screen 0 wide and 63232 high, decoded blind for seconds.
    QTest::newRow("GIF with a screen 0 wide")
        << QByteArray("\x47\x49\x46\x38\x39\x61\x00\x00\x00\xf7\x00\x00\x00\x2c\x00\x00\x00\x00\x3f\x01\x08"
                      "\x00\x47\x00\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec\xec"
                      "\xec\xec\xec\xec\xec\xec\x02\x0c\x01",
                      51)
        << 'f';
}

void UnusualFilesTest::filesThatDoNotDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, kind);
    for (const bool fill : {false, true}) {
        Rig rig;
        rig.state.FillScreen = fill;
        if (kind == 'd')
            QVERIFY(QDir().mkpath(rig.picture("x.png")));
        else if (kind == 'p')
            QCOMPARE(::mkfifo(QFile::encodeName(rig.picture("x.png")).constData(), 0644), 0);
        else
            test::writeFile(rig.picture("x.png"), bytes);
        rig.flashList.setNames({"x.png"});
        rig.flashAndWait();
        QVERIFY(rig.prompter.shown.isEmpty());
        QVERIFY(rig.state.CurrentPicture.isNull());
        QCOMPARE(rig.timerStarts, 1);
        QVERIFY(!rig.overlay.showingPicture());
    }
}

void UnusualFilesTest::largePhotoFlashesAtItsDrawnSize()
{
    Rig rig;
    rig.state.FillScreen = true;
    // 50 megapixels: past Qt's default 128 MiB allocation limit when decoded whole.
    QImage photo = twoColours(8700, 5800, Qt::red, Qt::blue);
    QImageWriter writer(rig.picture("big.jpg"));
    writer.setQuality(80);
    QVERIFY(writer.write(photo));
    photo = QImage();
    const QString truncated = rig.picture("cut.jpg");
    test::writeFile(truncated, test::readFile(rig.picture("big.jpg")).left(300000));
    rig.flashList.setNames({"big.jpg", "cut.jpg"});

    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 1);
    QCOMPARE(rig.state.CurrentPictureSize, QSize(8700, 5800));
    QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()),
             QRect(0, -41, 1440, 960));
    // Decoded at the drawn size, and only as far as the window lies over the screen.
    const QRect seen = rig.overlay.Context().visibleRect();
    QVERIFY(!seen.isEmpty());
    QCOMPARE(rig.state.CurrentPicture.size(), seen.size());
    QVERIFY(rig.overlay.showingPicture());

    // A cut-off JPEG neither crashes nor stops the flashes.
    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 2);
    QVERIFY(rig.prompter.shown.isEmpty());
}

// A 16-bit PNG of 50 megapixels: Qt's reader would need 400 MB to decode it whole, past the limit;
// read a row at a time it flashes, at natural size and filling the screen, as its 8-bit twin would.
void UnusualFilesTest::deepPhotoFlashesLikeItsEightBitTwin()
{
    Rig rig;
    QVERIFY(writeDeepPng(rig.picture("deep.png"), 8660, 5774, 0x80ff, 0x4000, 0xffff));
    rig.flashList.setNames({"deep.png"});
    for (const bool fill : {false, true}) {
        rig.state.FillScreen = fill;
        rig.state.ListPosition = -1;
        QVERIFY(rig.prepare());
        rig.flash();
        QVERIFY(rig.prompter.shown.isEmpty());
        QVERIFY(rig.overlay.showingPicture());
        QCOMPARE(rig.overlay.lateFlashes(), 0);
        // Natural size: its middle over the whole screen; filling it: 1440 x 960 at top -41.
        const QRect window = fill ? QRect(0, -41, 1440, 960) : QRect(-3610, -2448, 8660, 5774);
        QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()),
                 window);
        const QImage shown = rig.shown().convertToFormat(QImage::Format_RGB32);
        // Only what the screen shows was decoded: the screen's own size, both ways.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(shown.size(), screen->geometry().size() * screen->devicePixelRatio());
        for (const QPoint at : {QPoint(0, 0), QPoint(shown.width() / 2, shown.height() / 2),
                                QPoint(shown.width() - 1, shown.height() - 1)})
            QCOMPARE(shown.pixel(at), qRgb(0x80, 0x40, 0xff));
        rig.overlay.Hide();
    }
}

QTEST_MAIN(UnusualFilesTest)
#include "tst_overlay_unusual_files.moc"
