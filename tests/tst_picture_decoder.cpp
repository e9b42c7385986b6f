// The picture decoder on its own: which declared sizes and progressive JPEGs it believes, real photos,
// a camera's turn, decoding only the part of a picture that is seen, and waiting for a picture being
// copied in.

#include "picture/PictureDecoder.h"
#include "support/OverlayRig.h"
#include "support/TestFiles.h"
#include "support/TurnedJpeg.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace vantrel;
using Rig = test::OverlayRig;
using test::twoColours;

class PictureDecoderTest : public QObject
{
    Q_OBJECT
private slots:
    void plausibleSizes_data();
    void plausibleSizes();
    void progressiveJpegs_data();
    void progressiveJpegs();
    void realPicturesPassTheSizeRule();
    void cameraPhotoIsUpright();
    void onlyTheSeenPartIsDecoded_data();
    void onlyTheSeenPartIsDecoded();
    void settledOnceTheCopyIsWhole_data();
    void settledOnceTheCopyIsWhole();
};

void PictureDecoderTest::plausibleSizes_data()
{
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("plausible");
    QTest::newRow("small picture, any size") << QSize(1000, 1000) << qint64(1) << true;
    QTest::newRow("26 bytes for 52 MP") << QSize(24840, 2107) << qint64(26) << false;
    QTest::newRow("1-bit flat 24 MP PNG of 3 KB") << QSize(6000, 4000) << qint64(3000) << true;
    QTest::newRow("24 MP in 1,199 bytes") << QSize(6000, 4000) << qint64(1199) << false;
    QTest::newRow("24 MP in 1,200 bytes") << QSize(6000, 4000) << qint64(1200) << true;
    QTest::newRow("no overflow at the limits") << QSize(65535, 65535) << qint64(1) << false;
}

void PictureDecoderTest::plausibleSizes()
{
    QFETCH(QSize, declared);
    QFETCH(qint64, bytes);
    QFETCH(bool, plausible);
    QCOMPARE(PictureDecoder::plausibleSize(declared, bytes), plausible);
}

// A progressive JPEG's coefficients, kept whole while it decodes: a camera's 24-megapixel photo is
// decoded, its 50-megapixel one refused, as a size no file could hold is.
void PictureDecoderTest::progressiveJpegs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("subsampled"); // 4:2:0, else 4:4:4
    QTest::addColumn<bool>("refused");
    QTest::newRow("24 MP, 4:2:0") << 6000 << 4000 << true << false;
    QTest::newRow("32 MP, 4:2:0") << 6912 << 4608 << true << false;
    QTest::newRow("50 MP, 4:2:0") << 8660 << 5774 << true << true;
    QTest::newRow("16 MP, 4:4:4") << 4000 << 4000 << false << false;
    QTest::newRow("24 MP, 4:4:4") << 6000 << 4000 << false << true;
}

void PictureDecoderTest::progressiveJpegs()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, subsampled);
    QFETCH(bool, refused);
    // A real progressive JPEG, its frame header made to say the camera's size and sampling.
    QByteArray jpeg;
    {
        QBuffer out(&jpeg);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QImageWriter writer(&out, "jpeg");
        writer.setProgressiveScanWrite(true);
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        QVERIFY(writer.write(small));
    }
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    QVERIFY(frame > 0);
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xff);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xff);
    QCOMPARE(int(jpeg[frame + 9]), 3);
    jpeg[frame + 11] = char(subsampled ? 0x22 : 0x11);
    // Enough bytes after its end for such a size to be believed of the file.
    jpeg += QByteArray(16 * 1024, '\0');
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(PictureDecoder::progressiveJpegBytes(buffer) > PictureDecoder::kMostProgressiveBytes, refused);
    // The loader keeps to the same line: a refused one has no size, an admitted one its header's.
    QTemporaryDir headers;
    const QString header = headers.filePath("header.jpg");
    test::writeFile(header, jpeg);
    QCOMPARE(PictureDecoder::load(header, [](QSize) { return QSize(); }).size,
             refused ? QSize() : QSize(width, height));

    // A real progressive JPEG decodes; a baseline one costs nothing of the kind.
    QTemporaryDir dir;
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    for (const bool progressive : {true, false}) {
        const QString path = dir.filePath(progressive ? "p.jpg" : "b.jpg");
        QImageWriter writer(path, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        QVERIFY(writer.write(picture));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(PictureDecoder::progressiveJpegBytes(file) > 0, progressive);
        QCOMPARE(PictureDecoder::decode(path, QSize(320, 240)).size(), QSize(320, 240));
    }
}

// The other side of the rule: real 24-megapixel pictures, and a flat-colour one of a few kilobytes,
// still flash.
void PictureDecoderTest::realPicturesPassTheSizeRule()
{
    QTemporaryDir dir;
    QImage flat(6000, 4000, QImage::Format_RGB32);
    flat.fill(QColor(40, 90, 160));
    QPainter(&flat).fillRect(0, 0, 3000, 4000, QColor(200, 60, 20));
    QImage mono(6000, 4000, QImage::Format_Mono);
    mono.fill(1);
    struct Case
    {
        const char *name;
        const QImage *image;
        QByteArray option; // the TIFF's compression
    };
    for (const Case &c : {Case{"photo.jpg", &flat, {}}, Case{"photo.png", &flat, {}},
                          Case{"photo.tif", &flat, "lzw"}, Case{"flat.png", &mono, {}}}) {
        const QString path = dir.filePath(c.name);
        QImageWriter writer(path);
        if (!c.option.isEmpty())
            writer.setCompression(1);
        QVERIFY2(writer.write(*c.image), qPrintable(writer.errorString()));
        const qint64 bytes = QFileInfo(path).size();
        const PictureDecoder::Decoded d = PictureDecoder::load(path, [](QSize) { return QSize(1440, 960); });
        QVERIFY2(!d.pixels.isNull(), c.name);
        QCOMPARE(d.size, QSize(6000, 4000));
        QCOMPARE(d.pixels.size(), QSize(1440, 960));
        qInfo("%s: %lld bytes, %.0f pixels a byte", c.name, bytes, 24e6 / double(bytes));
    }
}

void PictureDecoderTest::cameraPhotoIsUpright()
{
    Rig rig;
    // Stored landscape, red then blue; the camera says it is turned a quarter clockwise.
    QBuffer jpeg;
    QVERIFY(jpeg.open(QIODevice::WriteOnly));
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(&jpeg, "jpg"));
    test::writeFile(rig.picture("camera.jpg"),
                    test::withOrientation(jpeg.data(), QImageIOHandler::TransformationRotate90));
    QCOMPARE(PictureDecoder::uprightSize(rig.picture("camera.jpg")), QSize(200, 300));
    const QImage upright = PictureDecoder::decode(rig.picture("camera.jpg"), QSize(100, 150));
    QCOMPARE(upright.size(), QSize(100, 150));
    QVERIFY(qRed(upright.pixel(50, 10)) > 200);   // red on top
    QVERIFY(qBlue(upright.pixel(50, 140)) > 200); // blue below
}

void PictureDecoderTest::onlyTheSeenPartIsDecoded_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("turn");
    for (const int turn : test::kEveryTurn)
        QTest::addRow("jpeg, turned %d", turn) << QByteArray("jpg") << turn;
    QTest::newRow("png, which Qt cuts itself") << QByteArray("png") << 0;
}

void PictureDecoderTest::onlyTheSeenPartIsDecoded()
{
    QFETCH(QByteArray, format);
    QFETCH(int, turn);
    QTemporaryDir dir;
    const QString path = dir.filePath("p." + format);
    // Four quadrants of their own colour: a part read from the wrong place shows other colours.
    const auto quadrants = [](int scale) {
        QImage stored(320 * scale, 200 * scale, QImage::Format_RGB888);
        QPainter paint(&stored);
        paint.fillRect(0, 0, 160 * scale, 100 * scale, Qt::red);
        paint.fillRect(160 * scale, 0, 160 * scale, 100 * scale, Qt::green);
        paint.fillRect(0, 100 * scale, 160 * scale, 100 * scale, Qt::blue);
        paint.fillRect(160 * scale, 100 * scale, 160 * scale, 100 * scale, Qt::yellow);
        return stored;
    };
    // As a camera writes it: the pixels as stored, and how they are to be turned.
    const auto write = [&](const QString &to, const QImage &stored) {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QImageWriter writer(&bytes, format);
        writer.setQuality(100);
        if (!writer.write(stored))
            return false;
        test::writeFile(to, format == "jpg" ? test::withOrientation(bytes.data(), turn) : bytes.data());
        return QImageReader(to).transformation() == QImageIOHandler::Transformations(turn);
    };
    QVERIFY(write(path, quadrants(1)));

    const auto ownSize = [](QSize upright) { return upright; };
    const PictureDecoder::Decoded whole = PictureDecoder::load(path, ownSize);
    QVERIFY(!whole.pixels.isNull());
    QCOMPARE(whole.size,
             (turn & QImageIOHandler::TransformationRotate90) ? QSize(200, 320) : QSize(320, 200));
    const QRect seen(50, 60, 110, 90); // across the middle, off centre, within either way up
    const PictureDecoder::Decoded part = PictureDecoder::load(path, ownSize, [&](QSize) { return seen; });
    QCOMPARE(part.size, whole.size);
    QCOMPARE(part.part, seen);
    QCOMPARE(part.pixels.size(), seen.size());
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <
               30;
    };
    const QImage expected = whole.pixels.copy(seen);
    for (int y = 0; y < seen.height(); y += 3)
        for (int x = 0; x < seen.width(); x += 3)
            QVERIFY2(near(part.pixels.pixel(x, y), expected.pixel(x, y)),
                     qPrintable(QString("at %1,%2").arg(x).arg(y)));
    if (format != "jpg")
        return;

    // Only the part is decoded: the same photo 34 times as wide and high takes more memory than a
    // picture may whole, and its part still flashes, with the same colours where it lies.
    const int k = 34;
    const QString big = dir.filePath("big.jpg");
    QVERIFY(write(big, quadrants(k)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exceeds the current allocation limit"));
    QVERIFY(PictureDecoder::load(big, ownSize).pixels.isNull());
    const QRect bigSeen(seen.topLeft() * k, seen.size() * k);
    const PictureDecoder::Decoded bigPart =
        PictureDecoder::load(big, ownSize, [&](QSize) { return bigSeen; });
    QCOMPARE(bigPart.size, whole.size * k);
    QCOMPARE(bigPart.part, bigSeen);
    QCOMPARE(bigPart.pixels.size(), bigSeen.size());
    // Away from where the small one's quadrants meet, which its compression blurs.
    const QPoint middle(whole.size.width() / 2, whole.size.height() / 2);
    for (int y = 1; y < seen.height(); y += 3)
        for (int x = 1; x < seen.width(); x += 3)
            QVERIFY2(std::abs(seen.x() + x - middle.x()) < 5 || std::abs(seen.y() + y - middle.y()) < 5 ||
                         near(bigPart.pixels.pixel(x * k + k / 2, y * k + k / 2), expected.pixel(x, y)),
                     qPrintable(QString("at %1,%2").arg(x * k + k / 2).arg(y * k + k / 2)));
}

void PictureDecoderTest::settledOnceTheCopyIsWhole_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("written at once") << 1;
    QTest::newRow("copied in over half a second") << 25;
}

// A picture still being copied in is read once it stopped growing, never half written: the stamp given
// is the finished file's, and that file decodes whole. One already whole is taken as it is.
void PictureDecoderTest::settledOnceTheCopyIsWhole()
{
    QFETCH(int, steps);
    using Clock = std::chrono::steady_clock;
    // The function looks again a quarter of a second after a change: a writer held back that long (a
    // busy machine) looked finished to it, and the attempt tells nothing.
    constexpr auto kLookAgain = std::chrono::milliseconds(250);
    QTemporaryDir dir;
    QImage noise(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QVERIFY(noise.save(&png, "PNG"));
    const QByteArray bytes = png.data();

    for (int attempt = 0;; ++attempt) {
        const QString path = dir.filePath(QStringLiteral("copy%1.png").arg(attempt));
        std::atomic<bool> started{false};
        Clock::duration longestPause{};
        std::thread writer([&] {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return;
            Clock::time_point last = Clock::now();
            for (int i = 0; i < steps; ++i) {
                const qsizetype from = bytes.size() * i / steps, to = bytes.size() * (i + 1) / steps;
                out.write(bytes.constData() + from, to - from);
                const Clock::time_point now = Clock::now();
                longestPause = std::max(longestPause, now - last);
                last = now;
                started = true;
                if (i + 1 < steps)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto joined = qScopeGuard([&] {
            if (writer.joinable())
                writer.join();
        });
        QVERIFY(QTest::qWaitFor([&] { return started.load(); }, 60'000));
        const PictureDecoder::FileStamp settled = PictureDecoder::settledStampOf(path);
        writer.join();
        const PictureDecoder::FileStamp whole = PictureDecoder::stampOf(path);
        QCOMPARE(whole.bytes, qint64(bytes.size()));
        if (settled != whole && longestPause >= kLookAgain && attempt < 10)
            continue;
        QCOMPARE(settled.bytes, whole.bytes);
        QVERIFY(settled == whole);
        const PictureDecoder::Decoded d = PictureDecoder::load(path, [](QSize s) { return s; });
        QCOMPARE(d.size, noise.size());
        QCOMPARE(d.pixels.pixel(299, 199), noise.pixel(299, 199));
        break;
    }
}

QTEST_MAIN(PictureDecoderTest)
#include "tst_picture_decoder.moc"
