#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/PictureChoice.h"
#include "core/ScreenMap.h"
#include "flash/FlashScheduler.h"
#include "flash/Window1.h"
#include "overlay/MyOverlay.h"
#include "overlay/OverlaySetup.h"
#include "overlay/ScreenWatch.h"
#include "picture/PictureDecoder.h"
#include "support/PngChunks.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "support/TurnedJpeg.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <zlib.h>

using namespace vantrel;

Q_DECLARE_METATYPE(ContextRect)

namespace {

// Counts its paint events and records its mouse events; draws nothing.
struct CountingOverlay : EasyOverlayWindow
{
    using EasyOverlayWindow::EasyOverlayWindow;
    int paints = 0;
    bool accept = false;
    QStringList events;
    void Event_Paint(EasyOverlayWindow *) override { ++paints; }
    bool Event_MouseDown(int x, int y, int a, int b, int c) override
    {
        events << QStringLiteral("down %1,%2 %3 %4 %5").arg(x).arg(y).arg(a).arg(b).arg(c);
        return accept;
    }
    void Event_MouseUp(int x, int y, int, int, int) override
    {
        events << QStringLiteral("up %1,%2").arg(x).arg(y);
    }
    void Event_MouseDrag(int x, int y, int, int) override
    {
        events << QStringLiteral("drag %1,%2").arg(x).arg(y);
    }
    void Event_MouseMove(int x, int y, int) override { events << QStringLiteral("move %1,%2").arg(x).arg(y); }
    void Event_WindowDragAction(int left, int top) override
    {
        events << QStringLiteral("moved to %1,%2").arg(left).arg(top);
    }
};

QImage twoColours(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

// A real PNG of any size whose pixels are all zero: the header says what it is, the data is tiny.
QByteArray hugePng(quint32 width, quint32 height)
{
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 1; // bit depth
    ihdr[9] = 0; // greyscale
    const QByteArray row(1 + int((width + 7) / 8), 0);
    QByteArray raw;
    raw.reserve(row.size() * 64);
    for (int i = 0; i < 64; ++i)
        raw += row; // only the first rows: a truncated picture, as a damaged file would be
    const QByteArray idat = qCompress(raw).mid(4);
    return test::pngSignature() + test::pngChunk("IHDR", ihdr) + test::pngChunk("IDAT", idat) +
           test::pngChunk("IEND", {});
}

// A 16-bit RGB PNG of one colour, written a row at a time: its pixels would take hundreds of megabytes.
bool writeDeepPng(const QString &path, quint32 width, quint32 height, quint16 r, quint16 g, quint16 b)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto chunk = [&file](const char *type, const QByteArray &data) {
        file.write(test::pngChunk(type, data));
    };
    file.write(test::pngSignature());
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 16; // bits a channel
    ihdr[9] = 2;  // RGB
    chunk("IHDR", ihdr);
    QByteArray row(1 + int(width) * 6, 0); // filter 0, then the pixels
    for (quint32 x = 0; x < width; ++x)
        for (const auto &[at, v] : {std::pair{0, r}, std::pair{2, g}, std::pair{4, b}})
            qToBigEndian<quint16>(v, row.data() + 1 + x * 6 + at);
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    QByteArray out(1 << 16, 0);
    const auto pump = [&](int flush) {
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            const int made = out.size() - int(z.avail_out);
            if (made > 0)
                chunk("IDAT", out.left(made));
        } while (z.avail_out == 0);
    };
    for (quint32 y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = uInt(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    chunk("IEND", {});
    return file.error() == QFile::NoError;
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

// The control panel's timers, the overlay and the scheduler wired as the program wires them.
struct SchedulerRig
{
    static AppState shortFlashes()
    {
        AppState s;
        // The screen as the flash reads it.
        s.ScreenWidth = ScreenWatch::read().mapOf(-1).availableSize().width();
        s.ScreenHeight = ScreenWatch::read().mapOf(-1).availableSize().height();
        s.MyMode = "ListOrder";
        s.OnscreenTime = 1;
        s.PeriodBetweenFlashes = 5000;
        s.Darkness = 255;
        return s;
    }

    AppState state = shortFlashes(); // before the panel, which takes its sliders from it
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    FlashList flashList;
    QRandomGenerator rng{3};
    Window1 panel{state, flashList};
    MyOverlay overlay;
    FlashScheduler scheduler{state, overlay, panel};

    SchedulerRig(Prompter &prompter, const QStringList &names)
        : overlay({state, flashList, rng, paths, prompter, [this] { return panel.Slider3()->value(); },
                   [this](qint64 usedNs) {
                       panel.PictureFlashTime()->startBackdated(ModeTimer::Mode::Single, usedNs);
                   }})
    {
        QDir().mkpath(paths.picturesFolder());
        flashList.setNames(names);
    }
    // The next flash made ready, as the program has it once a flash has ended.
    bool prepare()
    {
        overlay.PrepareNext();
        return QTest::qWaitFor([this] { return !overlay.preparing(); }, 20000) && overlay.preparedForNow();
    }
};

struct Rig
{
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    AppState state;
    FlashList flashList;
    QRandomGenerator randomizer{42};
    test::RecordingPrompter prompter;
    int darkness = 255;
    int timerStarts = 0;
    QVector<qint64> timerUsedNs; // how far under way each on-screen countdown started
    MyOverlay overlay{MyOverlay::Links{state, flashList, randomizer, paths, prompter,
                                       [this] { return darkness; },
                                       [this](qint64 usedNs) {
                                           ++timerStarts;
                                           timerUsedNs << usedNs;
                                       }}};

    Rig()
    {
        state.ScreenWidth = 1440;
        state.ScreenHeight = 878;
        state.MyMode = "ListOrder";
        QDir().mkpath(paths.picturesFolder());
        // A flash that found no picture ready comes once it is, as the scheduler has it come.
        QObject::connect(&overlay, &MyOverlay::owedFlashReady, [this] { flash(); });
    }
    QString picture(const QString &name) const { return QDir(paths.picturesFolder()).filePath(name); }
    void setDarkness(int d)
    {
        darkness = d;
        state.MaskLevel = 255.0 - d;
    }
    // One flash as the scheduler runs it.
    void flash()
    {
        InitOverlay(overlay, state, darkness);
        overlay.Show();
        overlay.Refresh();
    }
    // A flash, and, when it found no picture ready, the same flash once its picture is made.
    void flashAndWait()
    {
        flash();
        QVERIFY(QTest::qWaitFor([this] { return !overlay.owesFlash(); }, 20000));
    }
    QImage shown() const { return overlay.Context().pixels(); }
    // Has the next flash made ready, as the program does once a flash has ended.
    bool prepare()
    {
        overlay.PrepareNext();
        return QTest::qWaitFor([this] { return !overlay.preparing(); }, 20000) && overlay.preparedForNow();
    }
};

} // namespace

class OverlayTest : public QObject
{
    Q_OBJECT
private slots:
    void conversions_data();
    void conversions();
    void drawingLandsWhereTheConversionsSay();
    void initResetsTheDrawingState();
    void everyDrawingOperationPaints();
    void refreshBeforeInitPaintsNothing();
    void mouseEventsInWindowCoordinates();
    void placement_data();
    void placement();
    void screenMap_data();
    void screenMap();
    void screenMapAtOddScales();
    void rowChoice();
    void flashComposesThePicture_data();
    void flashComposesThePicture();
    void randomPlacesKeepThePictureWhole();
    void phrasesTakeTheirTurn();
    void aPhraseIsDrawnOnceForItsLookAndScreen();
    void missingFileTellsAndLeavesTheTimer();
    void pictureTooLargeToDecodeIsNamed();
    void filesThatDoNotDecode_data();
    void filesThatDoNotDecode();
    void plausibleSizes_data();
    void plausibleSizes();
    void progressiveJpegs_data();
    void progressiveJpegs();
    void realPicturesPassTheSizeRule();
    void largePhotoFlashesAtItsDrawnSize();
    void cameraPhotoIsUpright();
    void onlyTheSeenPartIsDecoded_data();
    void onlyTheSeenPartIsDecoded();
    void preparedPictureServesTheFlashUnlessItsStateChanged_data();
    void preparedPictureServesTheFlashUnlessItsStateChanged();
    void everyInputOfAPictureCounts();
    void fileGoneAfterPreparingIsDamagedAtTheFlash();
    void deepPhotoFlashesLikeItsEightBitTwin();
    void sameOrderWithAndWithoutPreparing();
    void errorPathDrawsTheLastPictureOrNothing();
    void shortFlashStaysForOneFrame();
    void lateFlashNeverCrowdsTheNext();
    void noFlashInsideAFlash();
    void answerAskedAheadIsTakenBackByALock();
    void preciseCountdownsNeverEndEarly();
    void repeatingCountdownKeepsToItsGrid();
    void variedCountdownsAreDrawnAnewEachTime();
    void onscreenTimeCountsFromThePresentation();
};

void OverlayTest::conversions_data()
{
    QTest::addColumn<ContextRect>("actual");
    QTest::addColumn<ContextRect>("expected");
    const auto point = [](ContextPoint p) { return MakeContextRect(p.X, p.Y, 0, 0); };
    QTest::newRow("rect, window 100 high")
        << EasyOverlayWindow::contextRect(0, 0, 10, 10, 100) << MakeContextRect(0, 90, 10, 10);
    QTest::newRow("picture 10x10 at 5,5")
        << EasyOverlayWindow::contextRect(5, 5, 10, 10, 100) << MakeContextRect(5, 85, 10, 10);
    QTest::newRow("stroked rect, line 3")
        << EasyOverlayWindow::strokedRect(10, 10, 20, 20, 3, 100) << MakeContextRect(12, 100 - 28, 17, 17);
    QTest::newRow("stroked rect, line 1")
        << EasyOverlayWindow::strokedRect(10, 10, 20, 20, 1, 100) << MakeContextRect(11, 71, 19, 19);
    QTest::newRow("oval centre moves by trunc(1.5)")
        << point(EasyOverlayWindow::strokedOvalCentre(10, 10, 20, 20, 3, 100))
        << MakeContextRect(21, 79, 0, 0);
    QTest::newRow("filled oval centre") << point(EasyOverlayWindow::filledOvalCentre(10, 10, 21, 21, 100))
                                        << MakeContextRect(20.5, 79.5, 0, 0);
    QTest::newRow("point") << point(EasyOverlayWindow::contextPoint(3, 4, 50))
                           << MakeContextRect(3, 46, 0, 0);
    const QPoint w = EasyOverlayWindow::windowPoint(105.9, -3.5, 100, -10);
    QTest::newRow("mouse to window, truncated")
        << MakeContextRect(w.x(), w.y(), 0, 0) << MakeContextRect(5, 6, 0, 0);
}

void OverlayTest::conversions()
{
    QFETCH(ContextRect, actual);
    QFETCH(ContextRect, expected);
    QCOMPARE(actual.Left, expected.Left);
    QCOMPARE(actual.Top, expected.Top);
    QCOMPARE(actual.Width, expected.Width);
    QCOMPARE(actual.Height, expected.Height);
}

void OverlayTest::drawingLandsWhereTheConversionsSay()
{
    AppState state;
    EasyOverlayWindow w(state);
    w.Init(0, 0, 50, 100, nullptr);
    w.setTransparency(128);
    w.setForeColor(Qt::red);
    w.FillRect(0, 0, 10, 10);
    QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pixels.size(), QSize(50, 100));
    QCOMPARE(pixels.pixel(0, 0), qRgba(255, 0, 0, 128));
    QCOMPARE(pixels.pixel(9, 9), qRgba(255, 0, 0, 128));
    QCOMPARE(qAlpha(pixels.pixel(10, 10)), 0);
    QCOMPARE(qAlpha(pixels.pixel(0, 99)), 0);

    Picture p(10, 10);
    p.image().fill(Qt::blue);
    QVERIFY(w.DrawPicture(p, 5, 20));
    pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pixels.pixel(5, 20), qRgb(0, 0, 255));
    QCOMPARE(pixels.pixel(14, 29), qRgb(0, 0, 255));
    QCOMPARE(qAlpha(pixels.pixel(15, 30)), 0);

    w.Clear();
    QCOMPARE(qAlpha(w.Context().pixels().pixel(7, 25)), 0);

    // Opaque pixels handed over whole become transparent where cleared or drawn translucent.
    QImage opaque(50, 100, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    QVERIFY(w.SetComposedPixels(opaque));
    w.Context().ClearRect(MakeContextRect(0, 0, 10, 10)); // y upward: the bottom-left corner
    pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(pixels.pixel(0, 99)), 0);
    QCOMPARE(pixels.pixel(20, 50), qRgb(0, 255, 0));
    QCOMPARE(opaque.pixel(0, 99), qRgb(0, 255, 0)); // the caller's image is left alone
    QVERIFY(!w.SetComposedPixels(QImage(50, 100, QImage::Format_ARGB32)));
    QVERIFY(!w.SetComposedPixels(QImage(40, 100, QImage::Format_RGB32)));
}

// The drawing surface's operations that a flash does not use, each drawn into a window and read back
// at a few pixels: where it must paint, where it must not.
void OverlayTest::everyDrawingOperationPaints()
{
    struct Case
    {
        const char *name;
        std::function<void(EasyOverlayWindow &)> draw;
        QVector<QPoint> painted;
        QVector<QPoint> empty;
        QColor colour;          // of the first painted point, when it matters
        QColor lastColour = {}; // of the last one
    };
    const QColor none;
    const QVector<Case> cases = {
        {"FillRect",
         [](EasyOverlayWindow &w) { w.FillRect(10, 10, 20, 20); },
         {{10, 10}, {29, 29}},
         {{30, 30}, {9, 9}},
         Qt::red},
        {"DrawRect, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawRect(10, 10, 20, 20);
         },
         {{10, 20}, {11, 20}, {20, 10}, {29, 20}},
         {{20, 20}, {14, 20}, {40, 40}},
         Qt::red},
        {"DrawLine",
         [](EasyOverlayWindow &w) { w.DrawLine(0, 50, 99, 50); },
         {{50, 50}, {5, 50}},
         {{50, 45}, {50, 55}},
         Qt::red},
        {"FillOval",
         [](EasyOverlayWindow &w) { w.FillOval(10, 10, 40, 40); },
         {{30, 30}, {12, 30}, {30, 47}},
         {{11, 11}, {48, 48}, {60, 30}},
         Qt::red},
        {"DrawOval, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawOval(10, 10, 40, 40);
         },
         {{11, 31}, {31, 11}},
         {{30, 30}, {11, 11}},
         none},
        {"FillRoundRect",
         [](EasyOverlayWindow &w) { w.FillRoundRect(10, 10, 40, 40, 10, 10); },
         {{30, 30}, {30, 11}, {11, 30}},
         {{10, 10}, {49, 49}, {55, 30}},
         Qt::red},
        {"DrawRoundRect, 2 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(2);
             w.DrawRoundRect(10, 10, 40, 40, 10, 10);
         },
         {{30, 11}, {11, 30}},
         {{30, 30}, {10, 10}},
         none},
        {"DrawBevelFrame, 3 wide",
         [](EasyOverlayWindow &w) {
             w.setLineWidth(3);
             w.DrawBevelFrame(10, 10, 40, 40, Qt::white, Qt::blue);
         },
         {{12, 30}, {48, 30}},
         {{30, 30}, {5, 5}},
         Qt::white,
         Qt::blue},
        {"custom colours",
         [](EasyOverlayWindow &w) {
             w.setForeColor(QColor(0, 255, 0));
             w.setTransparency(255);
             w.FillRect(0, 0, 10, 10);
         },
         {{5, 5}},
         {{15, 15}},
         QColor(0, 255, 0)},
    };
    for (const Case &c : cases) {
        AppState state;
        EasyOverlayWindow w(state);
        w.Init(0, 0, 100, 100, nullptr);
        w.setForeColor(Qt::red);
        c.draw(w);
        const QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
        for (const QPoint &at : c.painted)
            QVERIFY2(qAlpha(pixels.pixel(at)) > 100,
                     qPrintable(QStringLiteral("%1: nothing at %2,%3").arg(c.name).arg(at.x()).arg(at.y())));
        for (const QPoint &at : c.empty)
            QVERIFY2(qAlpha(pixels.pixel(at)) == 0,
                     qPrintable(QStringLiteral("%1: paint at %2,%3").arg(c.name).arg(at.x()).arg(at.y())));
        const auto near = [](QRgb got, QColor want) {
            return std::abs(qRed(got) - want.red()) <= 8 && std::abs(qGreen(got) - want.green()) <= 8 &&
                   std::abs(qBlue(got) - want.blue()) <= 8;
        };
        if (c.colour.isValid())
            QVERIFY2(near(pixels.pixel(c.painted.first()), c.colour), c.name);
        if (c.lastColour.isValid())
            QVERIFY2(near(pixels.pixel(c.painted.last()), c.lastColour), c.name);
    }

    // Text, and text with a shadow in another colour below and to the right of it.
    AppState state;
    EasyOverlayWindow w(state);
    w.Init(0, 0, 200, 60, nullptr);
    w.setForeColor(Qt::red);
    w.setTextSize(24);
    QVERIFY(w.StringWidth("HHHH") > 20);
    w.DrawStringWithShadow("HHHH", 10, 10, 4, 255, Qt::blue);
    const QImage pixels = w.Context().pixels().convertToFormat(QImage::Format_ARGB32);
    int red = 0, blue = 0;
    QRect inked;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            if (qAlpha(p) < 200)
                continue;
            inked |= QRect(x, y, 1, 1);
            red += qRed(p) > 200 && qBlue(p) < 60;
            blue += qBlue(p) > 200 && qRed(p) < 60;
        }
    QVERIFY2(red > 20 && blue > 20, qPrintable(QStringLiteral("red %1, blue %2").arg(red).arg(blue)));
    QVERIFY2(inked.left() >= 8 && inked.top() >= 8 && inked.bottom() < 60,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(inked.x())
                            .arg(inked.y())
                            .arg(inked.width())
                            .arg(inked.height())));
}

void OverlayTest::initResetsTheDrawingState()
{
    AppState state;
    EasyOverlayWindow w(state);
    w.setTextSize(17);
    w.setForeColor(Qt::green);
    w.setLineWidth(4);
    w.setTransparency(9);
    w.Init(-101, -5, 300, 200, nullptr);
    QCOMPARE(w.ForeColor(), QColor(0, 0, 0));
    QCOMPARE(w.Transparency(), 255.0);
    QCOMPARE(w.LineWidth(), 1);
    QCOMPARE(w.TextFont(), QString("Helvetica"));
    QCOMPARE(w.TextSize(), 17);
    QCOMPARE(QRect(w.Left(), w.Top(), w.Width(), w.Height()), QRect(-101, -5, 300, 200));
    QCOMPARE(w.Context().height(), 200);
}

void OverlayTest::refreshBeforeInitPaintsNothing()
{
    AppState state;
    CountingOverlay w(state);
    w.Refresh();
    QCOMPARE(w.paints, 0);
    w.Init(0, 0, 10, 10, nullptr);
    w.Refresh();
    QCOMPARE(w.paints, 1);
}

void OverlayTest::mouseEventsInWindowCoordinates()
{
    AppState state;
    CountingOverlay w(state);
    w.Init(100, 50, 200, 100, nullptr);

    // Not accepted and not movable: no up or drag follows, and the answer is Moveable.
    QVERIFY(!w.MouseDown(110.7, 60.2, 1, 2, 3));
    QVERIFY(!w.MouseUp(111, 61, 1, 1, 0));
    QVERIFY(!w.MouseDragged(130, 70, 0, 5, 5, 1));
    QVERIFY(!w.MouseMoved(150.9, 99.9, 0, 0, 0));
    QCOMPARE(w.events, QStringList({"down 10,10 1 2 3", "move 50,49"}));
    QCOMPARE(QPoint(w.Left(), w.Top()), QPoint(100, 50));

    // Accepted and movable: the window follows the drag, then the drag and the up are reported.
    w.events.clear();
    w.accept = true;
    w.Moveable = true;
    QVERIFY(w.MouseDown(120, 60, 1, 1, 0));
    QVERIFY(!w.MouseDragged(131, 72, 0, 11.6, -2.4, 1));
    QCOMPARE(QPoint(w.Left(), w.Top()), QPoint(111, 47));
    QVERIFY(!w.MouseDragged(131, 72, 0, 0, 0, 1));
    QVERIFY(!w.MouseUp(140, 80, 1, 1, 0));
    QCOMPARE(w.events,
             QStringList({"down 20,10 1 1 0", "moved to 111,47", "drag 20,25", "drag 20,25", "up 29,33"}));
}

void OverlayTest::placement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("fill, landscape") << QSize(800, 600) << true << 1.8 << QSize(1440, 1080)
                                     << QSize(1440, 1080) << QPoint(0, -101);
    QTest::newRow("fill, portrait: 877 not 878")
        << QSize(600, 800) << true << 1.0975 << QSize(658, 877) << QSize(658, 877) << QPoint(390, 0);
    QTest::newRow("fill, square") << QSize(500, 500) << true << 1.756 << QSize(878, 878) << QSize(878, 878)
                                  << QPoint(281, 0);
    QTest::newRow("fill, landscape drawn one narrower")
        << QSize(39, 20) << true << 1440.0 / 39 << QSize(1440, 738) << QSize(1439, 738) << QPoint(0, 69);
    QTest::newRow("natural") << QSize(1000, 700) << false << 0.5 << QSize(1000, 700) << QSize(1000, 700)
                             << QPoint(220, 89);
    QTest::newRow("natural, larger than the screen")
        << QSize(2001, 1001) << false << 0.5 << QSize(2001, 1001) << QSize(2001, 1001) << QPoint(-280, -61);
}

void OverlayTest::placement()
{
    QFETCH(QSize, picture);
    QFETCH(bool, fill);
    QFETCH(double, scale);
    QFETCH(QSize, canvas);
    QFETCH(QSize, drawn);
    QFETCH(QPoint, at);
    // Natural size keeps the scale it was given.
    const auto p = PictureChoice::ComputePlacement(picture, fill, 1440, 878, 0.5);
    QCOMPARE(p.scale, scale);
    QCOMPARE(p.canvas, canvas);
    QCOMPARE(p.drawn, drawn);
    QCOMPARE(QPoint(p.left, p.top), at);
}

// From the flash's device pixels (measured from the main screen's available area) to Qt's logical
// window places: scale factors, a main screen that is not at 0,0, a panel above the work area.
void OverlayTest::screenMap_data()
{
    QTest::addColumn<QRect>("screen");    // logical
    QTest::addColumn<QRect>("available"); // logical
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("picture"); // the overlay's rectangle
    QTest::addColumn<QSize>("size");    // ScreenWidth x ScreenHeight
    QTest::addColumn<QRect>("global");  // where the picture is in device pixels
    QTest::addColumn<QRect>("window");  // the logical window that covers it
    QTest::addColumn<QRect>("covered"); // that window in device pixels
    QTest::newRow("plain") << QRect(0, 0, 1440, 878) << QRect(0, 0, 1440, 878) << 1.0
                           << QRect(570, 339, 300, 200) << QSize(1440, 878) << QRect(570, 339, 300, 200)
                           << QRect(570, 339, 300, 200) << QRect(570, 339, 300, 200);
    QTest::newRow("main monitor on the right")
        << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << 1.0 << QRect(810, 440, 300, 200)
        << QSize(1920, 1080) << QRect(2730, 440, 300, 200) << QRect(2730, 440, 300, 200)
        << QRect(2730, 440, 300, 200);
    QTest::newRow("scale 2, odd places: the window is a pixel larger")
        << QRect(0, 0, 720, 439) << QRect(0, 0, 720, 439) << 2.0 << QRect(619, 388, 201, 101)
        << QSize(1440, 878) << QRect(619, 388, 201, 101) << QRect(309, 194, 101, 51)
        << QRect(618, 388, 202, 102);
    QTest::newRow("scale 2 on the right monitor, panel on top")
        << QRect(1920, 0, 960, 540) << QRect(1920, 20, 960, 520) << 2.0 << QRect(0, 0, 100, 100)
        << QSize(1920, 1040) << QRect(1920, 40, 100, 100) << QRect(1920, 20, 50, 50)
        << QRect(1920, 40, 100, 100);
    // Told while monitors change: the work area of the monitor on the left only.
    QTest::newRow("a work area that misses the screen is the whole screen")
        << QRect(1200, 0, 1200, 800) << QRect(0, 0, 1200, 800) << 1.0 << QRect(450, 300, 300, 200)
        << QSize(1200, 800) << QRect(1650, 300, 300, 200) << QRect(1650, 300, 300, 200)
        << QRect(1650, 300, 300, 200);
    QTest::newRow("scale 1.5") << QRect(0, 0, 960, 600) << QRect(0, 0, 960, 600) << 1.5
                               << QRect(10, 10, 10, 10) << QSize(1440, 900) << QRect(10, 10, 10, 10)
                               << QRect(6, 6, 7, 7) << QRect(9, 9, 11, 11);
}

void OverlayTest::screenMap()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(double, ratio);
    QFETCH(QRect, picture);
    QFETCH(QSize, size);
    QFETCH(QRect, global);
    QFETCH(QRect, window);
    QFETCH(QRect, covered);
    const ScreenMap map = ScreenMap::fromLogical(screen, available, ratio, QRect());
    QCOMPARE(map.availableSize(), size);
    QCOMPARE(map.toGlobal(picture), global);
    QCOMPARE(map.logicalCover(global), window);
    QCOMPARE(map.toDevice(window), covered);
    QVERIFY(covered.contains(global));
    // A click at the picture's top-left logical pixel lands on the picture's own coordinates.
    const QPointF logical = QPointF(screen.topLeft()) + QPointF(global.topLeft() - screen.topLeft()) / ratio;
    QCOMPARE(map.overlayPoint(logical), QPointF(picture.topLeft()));
}

// Under scale factors that do not divide the screen, Qt's logical screen loses a pixel (1366 at 1.5 is
// 911, which is 1366.5): the flash takes the screen's own device pixels. And for any picture, the
// logical window found covers it, as Qt places and sizes windows, and is the least that does.
void OverlayTest::screenMapAtOddScales()
{
    QCOMPARE(
        ScreenMap::fromLogical(QRect(0, 0, 911, 512), QRect(0, 0, 911, 512), 1.5, QRect()).availableSize(),
        QSize(1367, 768)); // what was wrong
    const ScreenMap exact =
        ScreenMap::fromDevice(QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768), 1.5, QRect(0, 0, 1366, 768));
    QCOMPARE(exact.availableSize(), QSize(1366, 768));
    // Only what lies over a screen is drawn, in window coordinates: a photo far larger than the screen,
    // one hanging off the right edge, one beside a second screen, and one off every screen.
    const ScreenMap panelBelow =
        ScreenMap::fromDevice(QRect(0, 0, 1440, 900), QRect(0, 30, 1440, 870), 1.0, QRect(0, 0, 2880, 900));
    QCOMPARE(panelBelow.visiblePart(QRect(-3610, -2448, 8660, 5774)), QRect(3610, 2418, 2880, 900));
    QCOMPARE(panelBelow.visiblePart(QRect(2800, 100, 200, 100)), QRect(0, 0, 80, 100));
    QCOMPARE(panelBelow.visiblePart(QRect(1300, 0, 300, 100)), QRect(0, 0, 300, 100));
    QVERIFY(panelBelow.visiblePart(QRect(3000, 0, 300, 100)).isEmpty());
    QCOMPARE(ScreenMap::fromDevice(QRect(1920, 0, 2560, 1440), QRect(0, 30, 4480, 1410), 1.75, QRect())
                 .availableLocal,
             QRect(0, 30, 2560, 1410));
    QCOMPARE(
        ScreenMap::fromDevice(QRect(1200, 0, 1200, 800), QRect(0, 0, 1200, 800), 1.0, QRect()).availableLocal,
        QRect(0, 0, 1200, 800));

    QRandomGenerator rng(7);
    for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (const QPoint origin : {QPoint(0, 0), QPoint(1366, 0)}) {
            const ScreenMap map =
                ScreenMap::fromDevice(QRect(origin, QSize(2560, 1440)), QRect(), ratio, QRect());
            for (int i = 0; i < 500; ++i) {
                const QRect picture(origin.x() + int(rng.bounded(2400)), int(rng.bounded(1300)),
                                    1 + int(rng.bounded(900)), 1 + int(rng.bounded(600)));
                const QRect window = map.logicalCover(picture);
                const QRect device = map.toDevice(window);
                const QString what = QStringLiteral("%1 at %2: %3,%4 %5x%6 -> %7,%8 %9x%10")
                                         .arg(ratio)
                                         .arg(origin.x())
                                         .arg(picture.x())
                                         .arg(picture.y())
                                         .arg(picture.width())
                                         .arg(picture.height())
                                         .arg(device.x())
                                         .arg(device.y())
                                         .arg(device.width())
                                         .arg(device.height());
                QVERIFY2(device.contains(picture), qPrintable(what));
                // The least: a logical pixel less on any side no longer covers it.
                QVERIFY2(!map.toDevice(window.adjusted(1, 0, 0, 0)).contains(picture), qPrintable(what));
                QVERIFY2(!map.toDevice(window.adjusted(0, 1, 0, 0)).contains(picture), qPrintable(what));
                QVERIFY2(!map.toDevice(window.adjusted(0, 0, -1, 0)).contains(picture), qPrintable(what));
                QVERIFY2(!map.toDevice(window.adjusted(0, 0, 0, -1)).contains(picture), qPrintable(what));
                // Whole logical pixels are at most one device pixel beyond the picture on each side.
                QVERIFY2(picture.left() - device.left() <= int(std::ceil(ratio)) &&
                             device.right() - picture.right() <= int(std::ceil(ratio)),
                         qPrintable(what));
            }
        }
    }
}

void OverlayTest::rowChoice()
{
    QRandomGenerator rng(1);
    int position = -1;
    QList<int> rows;
    for (int i = 0; i < 5; ++i)
        rows << PictureChoice::ChooseNextRow(3, false, position, rng);
    QCOMPARE(rows, (QList<int>{0, 1, 2, 0, 1}));

    position = -1;
    QCOMPARE(PictureChoice::ChooseNextRow(1, false, position, rng), 0);
    QCOMPARE(PictureChoice::ChooseNextRow(1, false, position, rng), 0);

    position = 7; // the list shrank under it
    QCOMPARE(PictureChoice::ChooseNextRow(5, false, position, rng), 0);

    position = 2;
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int row = PictureChoice::ChooseNextRow(4, true, position, rng);
        QVERIFY(row >= 0 && row < 4);
        seen.insert(row);
    }
    QCOMPARE(seen.size(), 4);
    QCOMPARE(position, 2);

    QCOMPARE(PictureChoice::ChooseNextRow(0, true, position, rng), -1);
    QCOMPARE(PictureChoice::ChooseNextRow(0, false, position, rng), 0);
    QCOMPARE(position, 0);
}

void OverlayTest::flashComposesThePicture_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("darkness");
    QTest::addColumn<QRect>("window");
    // Only a picture at full darkness is composed as opaque pixels, which the window without a
    // compositor shows without reading what lies below.
    QTest::addColumn<bool>("composedOpaque");
    QTest::newRow("natural, opaque") << false << 255 << QRect(570, 339, 300, 200) << true;
    QTest::newRow("natural, half dark") << false << 128 << QRect(570, 339, 300, 200) << false;
    QTest::newRow("fill, nearly opaque") << true << 254 << QRect(0, -41, 1440, 960) << false;
    QTest::newRow("fill, invisible") << true << 0 << QRect(0, -41, 1440, 960) << false;
}

void OverlayTest::flashComposesThePicture()
{
    QFETCH(bool, fill);
    QFETCH(int, darkness);
    QFETCH(QRect, window);
    QFETCH(bool, composedOpaque);
    Rig rig;
    rig.state.FillScreen = fill;
    rig.setDarkness(darkness);
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    rig.flashList.setNames({"a.png"});

    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 1);
    QVERIFY(rig.prompter.shown.isEmpty());
    QCOMPARE(rig.state.PictureName, QString("a.png"));
    QCOMPARE(rig.state.CurrentPictureSize, QSize(300, 200));
    QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()), window);
    QCOMPARE(QPoint(rig.state.PictureLeft, rig.state.PictureTop), window.topLeft());
    QCOMPARE(rig.state.CurrentDarkness, darkness);

    // The mask holds 255 - darkness over the drawn part; the window shows the picture at that opacity.
    QCOMPARE(rig.state.PreparedPicture.mask().pixelColor(5, 5),
             QColor(255 - darkness, 255 - darkness, 255 - darkness));
    QCOMPARE(rig.shown().format() == QImage::Format_RGB32, composedOpaque);
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    const int right = shown.width() - 3;
    QCOMPARE(qAlpha(shown.pixel(2, 2)), darkness);
    if (darkness > 0) {
        QCOMPARE(qRed(shown.pixel(2, 2)), 255);
        QCOMPARE(qBlue(shown.pixel(right, 2)), 255);
    }
    QVERIFY(rig.overlay.showingPicture());
    rig.overlay.Hide();
    QVERIFY(!rig.overlay.showingPicture());
}

// Placed at random, every flash goes somewhere else, always wholly on the screen, with its own pixels
// there; along a side it does not fit it stays as centred; back to centred, it is in the middle again.
void OverlayTest::randomPlacesKeepThePictureWhole()
{
    Rig rig;
    // The test screen's own size: a place off it would show nothing.
    const QSize available = ScreenWatch::read().mapOf(-1).availableSize();
    rig.state.ScreenWidth = available.width();
    rig.state.ScreenHeight = available.height();
    const QRect screen(QPoint(0, 0), available);
    QVERIFY(available.width() > 400 && available.height() > 300);
    // Wider than the screen, and low.
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    QVERIFY(twoColours(available.width() + 200, 100, Qt::green, Qt::yellow).save(rig.picture("wide.png")));
    const auto windowNow = [&] {
        return QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
    };

    rig.flashList.setNames({"a.png"});
    rig.overlay.setPlacement(PlacementMode::Random);
    QList<QPoint> places;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window = windowNow();
        QVERIFY2(window.size() == QSize(300, 200) && screen.contains(window),
                 qPrintable(QStringLiteral("flash %1 at %2,%3 %4x%5")
                                .arg(i + 1)
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
        QCOMPARE(QPoint(rig.state.PictureLeft, rig.state.PictureTop), window.topLeft());
        const QImage shown = rig.shown().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), window.size());
        QCOMPARE(QColor(shown.pixel(2, 2)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(297, 197)), QColor(Qt::blue));
        if (!places.contains(window.topLeft()))
            places << window.topLeft();
        rig.overlay.Hide();
    }
    QVERIFY2(places.size() >= 8, qPrintable(QString::number(places.size())));

    // Wider than the screen, it stays across it as it is placed in the middle; only its height moves.
    rig.flashList.setNames({"wide.png"});
    rig.overlay.setPlacement(PlacementMode::Centre);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    const QRect centred = windowNow();
    QCOMPARE(centred.left(), -100);
    rig.overlay.Hide();
    rig.overlay.setPlacement(PlacementMode::Random);
    QList<int> tops;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window = windowNow();
        QCOMPARE(window.left(), centred.left());
        QCOMPARE(window.size(), centred.size());
        QVERIFY(window.top() >= 0 && window.bottom() < available.height());
        if (!tops.contains(window.top()))
            tops << window.top();
        rig.overlay.Hide();
    }
    QVERIFY(tops.size() >= 2);

    // Back in the middle.
    rig.flashList.setNames({"a.png"});
    rig.overlay.setPlacement(PlacementMode::Centre);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    QCOMPARE(windowNow(), QRect((available.width() - 300) / 2, (available.height() - 200) / 2, 300, 200));
}

// Phrases flash as pictures do: made ahead, centred, in their colours over a transparent ground, at the
// darkness of the slider, taking turns with the pictures in list order; words alone need no picture.
void OverlayTest::phrasesTakeTheirTurn()
{
    Rig rig;
    // The test screen's own size, so that the whole phrase is seen.
    const QSize available = ScreenWatch::read().mapOf(-1).availableSize();
    rig.state.ScreenWidth = available.width();
    rig.state.ScreenHeight = available.height();
    QVERIFY(twoColours(300, 200, Qt::red, Qt::blue).save(rig.picture("a.png")));
    rig.flashList.setNames({"a.png"});
    PhraseStyle style;
    style.pointSize = 40;
    style.fill = QColor(255, 255, 0);
    style.outline = QColor(0, 0, 255);
    const QString block = QStringLiteral("\u2588"); // a full block: solid ink at its middle
    rig.overlay.setWords(FlashContent::Both, {block, QStringLiteral("Two words")}, style);
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QString phrase = rig.overlay.shownPhrase();
        seen << (phrase.isEmpty() ? rig.state.PictureName : phrase);
        rig.overlay.Hide();
    }
    QCOMPARE(seen.join(" | "), "a.png | " + block + " | a.png | Two words | a.png");
    QCOMPARE(rig.state.PictureName, QString("a.png")); // a phrase is no picture of the list

    // Words alone, no picture at all: in list order, at two darknesses.
    rig.flashList.setNames({});
    rig.overlay.setWords(FlashContent::Words, {block}, style);
    for (const int darkness : {255, 128}) {
        rig.setDarkness(darkness);
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        QCOMPARE(rig.overlay.shownPhrase(), block);
        const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRect window(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
        QCOMPARE(shown.size(), window.size());
        const QPoint centre(available.width() / 2, available.height() / 2);
        QVERIFY2((window.center() - centre).manhattanLength() <= 2, qPrintable(QString("%1,%2 %3x%4")
                                                                                   .arg(window.x())
                                                                                   .arg(window.y())
                                                                                   .arg(window.width())
                                                                                   .arg(window.height())));
        const int alpha = darkness == 255 ? 255 : 127;
        const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
        QVERIFY2(qAbs(qAlpha(middle) - alpha) <= 1 && qRed(middle) == qAlpha(middle) &&
                     qGreen(middle) == qAlpha(middle) && qBlue(middle) == 0,
                 qPrintable(QString::number(middle, 16)));
        // Outside the ink: nothing; the outline rings the yellow.
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
        QRgb firstInk = 0;
        for (int x = 0; x < shown.width() && !firstInk; ++x)
            if (qAlpha(shown.pixel(x, shown.height() / 2)) >= alpha - 1)
                firstInk = shown.pixel(x, shown.height() / 2);
        QVERIFY2(qBlue(firstInk) >= alpha - 1 && qRed(firstInk) == 0,
                 qPrintable(QString::number(firstInk, 16)));
        rig.overlay.Hide();
    }

    // Fill Screen scales pictures only; a random place keeps the whole phrase on the screen.
    rig.setDarkness(255);
    rig.state.FillScreen = true;
    rig.overlay.setPlacement(PlacementMode::Random);
    QSet<int> lefts;
    QSize size;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        const QRect window(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height());
        QVERIFY(size.isEmpty() || window.size() == size);
        size = window.size();
        QVERIFY2(size.width() < available.width() / 2 && QRect(QPoint(0, 0), available).contains(window),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.width())
                                .arg(window.height())));
        lefts.insert(window.left());
        rig.overlay.Hide();
    }
    QVERIFY2(lefts.size() >= 4, qPrintable(QString::number(lefts.size())));

    // A long phrase is wrapped within four fifths of the screen's width, leaving the desktop around it.
    rig.state.FillScreen = false;
    rig.overlay.setPlacement(PlacementMode::Centre);
    rig.overlay.setWords(FlashContent::Words, {QStringLiteral("ab ").repeated(150).trimmed()}, style);
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    QVERIFY2(rig.overlay.Width() <= available.width() * 4 / 5 && rig.overlay.Width() > available.width() / 2,
             qPrintable(QString("%1 wide on %2").arg(rig.overlay.Width()).arg(available.width())));
    rig.overlay.Hide();
}

// Flash after flash of the same phrases, each is drawn once; a new look or a new screen draws it
// again. A pasted paragraph shows as much as fits the screen. Once the program ends nothing more is
// made ready.
void OverlayTest::aPhraseIsDrawnOnceForItsLookAndScreen()
{
    Rig rig;
    rig.overlay.setWords(FlashContent::Words, {"Breathe", "Relax"}, PhraseStyle());
    QStringList seen;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        seen << rig.overlay.shownPhrase();
        rig.overlay.Hide();
    }
    QCOMPARE(seen.join(' '), QString("Breathe Relax Breathe Relax Breathe Relax"));
    QCOMPARE(rig.overlay.phraseDrawings(), 2);
    PhraseStyle yellow;
    yellow.fill = QColor(255, 255, 0);
    rig.overlay.setWords(FlashContent::Words, {"Breathe", "Relax"}, yellow);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        rig.overlay.Hide();
    }
    QCOMPARE(rig.overlay.phraseDrawings(), 4);
    rig.state.ScreenWidth = 1024;
    rig.state.ScreenHeight = 700;
    QVERIFY(rig.prepare());
    rig.flashAndWait();
    rig.overlay.Hide();
    QCOMPARE(rig.overlay.phraseDrawings(), 5);

    QString paragraph;
    while (paragraph.size() < 10'000)
        paragraph += "one more word ";
    rig.overlay.setWords(FlashContent::Words, {paragraph}, PhraseStyle());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(rig.prepare());
        rig.flashAndWait();
        QCOMPARE(rig.overlay.shownPhrase(), paragraph);
        QVERIFY2(rig.overlay.Width() <= 1024 * 4 / 5 && rig.overlay.Height() <= 700,
                 qPrintable(QString("%1x%2").arg(rig.overlay.Width()).arg(rig.overlay.Height())));
        rig.overlay.Hide();
    }
    QCOMPARE(rig.overlay.phraseDrawings(), 6);

    rig.overlay.stopPreparing();
    rig.overlay.setWords(FlashContent::Words, {"Now"}, PhraseStyle());
    rig.overlay.PrepareNext();
    QVERIFY(!rig.overlay.preparing());
    QVERIFY(!rig.overlay.preparedForNow());
}

void OverlayTest::missingFileTellsAndLeavesTheTimer()
{
    Rig rig;
    rig.flashList.setNames({"gone.jpg", "lost.png"});
    // Four cycles through both rows: each name is told once, and never in a box that waits.
    for (int i = 0; i < 4; ++i)
        rig.flashAndWait();
    QCOMPARE(rig.prompter.texts(), (QStringList{"Image gone.jpg is damaged and cannot be displayed!",
                                                "Image lost.png is damaged and cannot be displayed!"}));
    for (const auto &shown : rig.prompter.shown)
        QVERIFY(shown.notice);
    QCOMPARE(rig.timerStarts, 0);
    QCOMPARE(rig.state.PictureName, QString("lost.png"));
}

void OverlayTest::filesThatDoNotDecode_data()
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

void OverlayTest::filesThatDoNotDecode()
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

void OverlayTest::plausibleSizes_data()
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

// A progressive JPEG's coefficients, kept whole while it decodes: a camera's 24-megapixel photo is
// decoded, its 50-megapixel one refused, as a size no file could hold is.
// A camera's 50-megapixel progressive JPEG, refused for the memory its decoding would take, is named
// with that reason once, as a missing picture is; a small one beside it flashes, and a broken file
// stays as quiet as ever.
void OverlayTest::pictureTooLargeToDecodeIsNamed()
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

void OverlayTest::progressiveJpegs_data()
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

void OverlayTest::progressiveJpegs()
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

void OverlayTest::plausibleSizes()
{
    QFETCH(QSize, declared);
    QFETCH(qint64, bytes);
    QFETCH(bool, plausible);
    QCOMPARE(PictureDecoder::plausibleSize(declared, bytes), plausible);
}

// The other side of the rule: real 24-megapixel pictures, and a flat-colour one of a few kilobytes,
// still flash.
void OverlayTest::realPicturesPassTheSizeRule()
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

void OverlayTest::largePhotoFlashesAtItsDrawnSize()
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

void OverlayTest::cameraPhotoIsUpright()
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

void OverlayTest::onlyTheSeenPartIsDecoded_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("turn");
    for (const int turn : test::kEveryTurn)
        QTest::addRow("jpeg, turned %d", turn) << QByteArray("jpg") << turn;
    QTest::newRow("png, which Qt cuts itself") << QByteArray("png") << 0;
}

void OverlayTest::onlyTheSeenPartIsDecoded()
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

// A picture made ready for one layout of the screens, folder or list is not the one for another; the
// placement's scale changes no pixel and does not count.
void OverlayTest::everyInputOfAPictureCounts()
{
    FlashInputs base;
    base.names = {"a.png"};
    base.screenWidth = 1440;
    base.screenHeight = 878;
    base.map =
        ScreenMap::fromDevice(QRect(0, 0, 1440, 900), QRect(0, 22, 1440, 878), 1.0, QRect(0, 0, 1440, 900));
    base.picturesFolder = "/home/u/Documents/QivPictures";
    const QList<std::function<void(FlashInputs &)>> changes = {
        [](FlashInputs &i) { i.names << "b.png"; },
        [](FlashInputs &i) { i.listPosition = 0; },
        [](FlashInputs &i) { i.random = true; },
        [](FlashInputs &i) { i.fill = true; },
        [](FlashInputs &i) { i.darkness = 10; },
        [](FlashInputs &i) { i.maskLevel = 0.5; },
        [](FlashInputs &i) { i.screenWidth = 1200; },
        [](FlashInputs &i) { i.screenHeight = 800; },
        [](FlashInputs &i) { i.map.screenOrigin = QPoint(1200, 0); },
        [](FlashInputs &i) { i.map.desktop = QRect(0, 0, 2400, 900); },
        [](FlashInputs &i) { i.map.ratio = 2; },
        [](FlashInputs &i) { i.picturesFolder = "/elsewhere"; },
        [](FlashInputs &i) { i.placeSeed = 7; },
        [](FlashInputs &i) { i.content = FlashContent::Both; },
        [](FlashInputs &i) { i.phrases << "Breathe"; },
        [](FlashInputs &i) { i.phrasePosition = 0; },
        [](FlashInputs &i) { i.wordsNext = true; },
        [](FlashInputs &i) { i.phraseStyle.pointSize = 40; },
        [](FlashInputs &i) { i.phraseStyle.fill = Qt::yellow; },
        [](FlashInputs &i) { i.phraseStyle.outline = Qt::blue; },
        [](FlashInputs &i) { i.phraseStyle.family = "DejaVu Serif"; },
        [](FlashInputs &i) { i.phraseStyle.bold = false; },
        [](FlashInputs &i) {
            i.monitors.append({QRect(0, 0, 1440, 900), QRect(0, 22, 1440, 878), true});
        },
    };
    for (int c = 0; c < changes.size(); ++c) {
        FlashInputs changed = base;
        changes[c](changed);
        QVERIFY2(changed != base, qPrintable(QString::number(c)));
    }
    FlashInputs scaled = base;
    scaled.pictureScale = 0.5;
    QVERIFY(scaled == base);
}

void OverlayTest::preparedPictureServesTheFlashUnlessItsStateChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "";
    QTest::newRow("the list saved") << "list";
    QTest::newRow("the place in the list") << "position";
    QTest::newRow("random order") << "mode";
    QTest::newRow("fill screen") << "fill";
    QTest::newRow("darkness") << "darkness";
    QTest::newRow("the file rewritten") << "file";
    QTest::newRow("replaced by a file of the same size and time") << "same stamp";
}

void OverlayTest::preparedPictureServesTheFlashUnlessItsStateChanged()
{
    QFETCH(QString, change);
    Rig rig;
    rig.setDarkness(255);
    // Uncompressed, so that a picture of other colours has the same size in bytes.
    QVERIFY(twoColours(300, 200, Qt::red, Qt::red).save(rig.picture("a.png"), "BMP"));
    QVERIFY(twoColours(300, 200, Qt::blue, Qt::blue).save(rig.picture("b.png")));
    QVERIFY(twoColours(300, 200, Qt::cyan, Qt::cyan).save(rig.picture("c.png")));
    rig.flashList.setNames({"a.png", "b.png", "c.png"});
    QVERIFY(rig.prepare()); // a.png, the first row

    QString name = "a.png";
    QRgb colour = qRgb(255, 0, 0);
    QRect window(570, 339, 300, 200);
    int alpha = 255;
    QRandomGenerator draws = rig.randomizer; // what the flash will draw from
    if (change == "list") {
        rig.flashList.setNames({"b.png", "a.png", "c.png"});
        name = "b.png";
        colour = qRgb(0, 0, 255);
    } else if (change == "position") {
        rig.state.ListPosition = 1;
        name = "c.png";
        colour = qRgb(0, 255, 255);
    } else if (change == "mode") {
        rig.state.MyMode = "Random";
        name = rig.flashList.names().at(int(draws.bounded(3)));
        colour = name == "a.png" ? qRgb(255, 0, 0) : name == "b.png" ? qRgb(0, 0, 255) : qRgb(0, 255, 255);
    } else if (change == "fill") {
        rig.state.FillScreen = true;
        window = QRect(0, -41, 1440, 960);
    } else if (change == "darkness") {
        rig.setDarkness(100);
        alpha = 100;
    } else if (change == "file") {
        QVERIFY(twoColours(300, 200, Qt::green, Qt::green).save(rig.picture("a.png"), "BMP"));
        colour = qRgb(0, 255, 0);
    } else if (change == "same stamp") {
        // As cp -p, rsync -a or a restored backup leave it: same size, same modification time.
        const QString copy = rig.picture("copy.tmp");
        QVERIFY(twoColours(300, 200, Qt::green, Qt::green).save(copy, "BMP"));
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(rig.picture("a.png")).size());
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(rig.picture("a.png")).constData(), &before), 0);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(),
                          QFile::encodeName(rig.picture("a.png")).constData()),
                 0);
        colour = qRgb(0, 255, 0);
    }

    rig.flash();
    // Unchanged, the flash shows what was made ready. Changed, it comes late, once its picture has been
    // made again on the worker for the new state: none is read on the event loop.
    if (change.isEmpty()) {
        QCOMPARE(rig.overlay.lateFlashes(), 0);
    } else {
        QVERIFY(!rig.overlay.showingPicture());
        QVERIFY(rig.overlay.owesFlash());
        QTRY_VERIFY_WITH_TIMEOUT(rig.overlay.showingPicture(), 20000);
        QCOMPARE(rig.overlay.lateFlashes(), 1);
    }
    QCOMPARE(rig.state.PictureName, name);
    QCOMPARE(QRect(rig.overlay.Left(), rig.overlay.Top(), rig.overlay.Width(), rig.overlay.Height()), window);
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(shown.pixel(10, 50)), alpha);
    QCOMPARE(shown.pixel(10, 50), qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    QCOMPARE(rig.state.PreparedPicture.mask().pixelColor(5, 5),
             QColor(255 - alpha, 255 - alpha, 255 - alpha));
    QVERIFY(rig.overlay.showingPicture());

    // Once the state has settled, the next picture is made ready for it without being asked.
    rig.overlay.Hide();
    rig.overlay.inputsChanged();
    QTRY_VERIFY_WITH_TIMEOUT(rig.overlay.preparedForNow(), 20000);
}

// A 16-bit PNG of 50 megapixels: Qt's reader would need 400 MB to decode it whole, past the limit;
// read a row at a time it flashes, at natural size and filling the screen, as its 8-bit twin would.
void OverlayTest::deepPhotoFlashesLikeItsEightBitTwin()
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

void OverlayTest::fileGoneAfterPreparingIsDamagedAtTheFlash()
{
    Rig rig;
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    QVERIFY(rig.prepare());
    QVERIFY(QFile::remove(rig.picture("g.png")));
    rig.flashAndWait();
    QCOMPARE(rig.prompter.texts(), QStringList{"Image g.png is damaged and cannot be displayed!"});
    QVERIFY(rig.prompter.shown.at(0).notice);
    QCOMPARE(rig.timerStarts, 0);
    QVERIFY(!rig.overlay.showingPicture());
}

void OverlayTest::sameOrderWithAndWithoutPreparing()
{
    const QStringList names = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    for (const bool random : {false, true}) {
        const auto run = [&](bool prepared) {
            Rig rig;
            rig.state.MyMode = random ? "Random" : "ListOrder";
            for (const QString &name : names)
                twoColours(8, 8, Qt::red, Qt::red).save(rig.picture(name));
            rig.flashList.setNames(names);
            QStringList shown;
            for (int i = 0; i < 12; ++i) {
                if (prepared && !rig.prepare())
                    return QStringList{"not prepared"};
                rig.flash();
                if (!QTest::qWaitFor([&] { return rig.overlay.showingPicture(); }, 20000))
                    return QStringList{"no picture"};
                shown << rig.state.PictureName;
                rig.overlay.Hide();
            }
            if (rig.overlay.lateFlashes() != (prepared ? 0 : 12))
                return QStringList{"prepared pictures were not taken"};
            return shown;
        };
        const QStringList without = run(false);
        const QStringList with = run(true);
        QVERIFY2(with.size() == without.size(), qPrintable(with.join(',')));
        QCOMPARE(with, without);
        if (!random)
            QCOMPARE(without, names + names + names.mid(0, 2));
    }
}

void OverlayTest::errorPathDrawsTheLastPictureOrNothing()
{
    Rig rig;
    // Nothing composed yet and nothing to choose: the flash still ends on time, showing nothing.
    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 1);
    QCOMPARE(rig.state.ListPosition, 0);
    QVERIFY(!rig.overlay.showingPicture());
    rig.overlay.Hide();

    // Once a picture was composed, the error path draws it at the overlay's top-left corner.
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    rig.flashAndWait();
    rig.overlay.Hide();
    rig.flashList.setNames({});
    rig.flashAndWait();
    QCOMPARE(rig.timerStarts, 3);
    // (The context keeps only the part of the window over the screen, which starts at its corner here.)
    const QImage shown = rig.shown().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(shown.pixel(39, 29), qRgb(0, 255, 0));
    QCOMPARE(qAlpha(shown.pixel(40, 30)), 0);
}

void OverlayTest::shortFlashStaysForOneFrame()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(
        twoColours(40, 30, Qt::green, Qt::green).save(QDir(rig.paths.picturesFolder()).filePath("g.png")));
    Window1 &panel = rig.panel;
    MyOverlay &overlay = rig.overlay;
    FlashScheduler &scheduler = rig.scheduler;

    QVERIFY(rig.prepare());
    scheduler.PictureFlashTimer_Action();
    QCOMPARE(panel.PictureFlashTime()->mode(), ModeTimer::Mode::Single);
    QCOMPARE(panel.PictureFlashTime()->period(), 1);
    QVERIFY(overlay.showingPicture());
    QVERIFY(!scheduler.OverlayContext().isNull());
    // The timer's end comes at once here; the picture is still taken down only after a frame (unless
    // this test itself was held up for longer than that).
    scheduler.PictureFlashTime_Action();
    QVERIFY(overlay.showingPicture() || overlay.nsecsSincePresented() >= 1000000000 / 61);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.showingPicture(), 2000);
    QVERIFY(overlay.nsecsSincePresented() >= 1000000000 / 61);
}

// A flash whose picture was not ready at its time comes once it is, unless the next one is due within a
// second: then it is given up rather than shown just before another.
void OverlayTest::lateFlashNeverCrowdsTheNext()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(
        twoColours(40, 30, Qt::green, Qt::green).save(QDir(rig.paths.picturesFolder()).filePath("g.png")));
    ModeTimer *period = rig.panel.PictureFlashTimer();
    for (const auto &[alreadyNs, shown] :
         {std::pair{qint64(0), true}, std::pair{qint64(4'500'000'000), false}}) {
        QVERIFY(rig.prepare());
        period->startBackdated(ModeTimer::Mode::Multiple, alreadyNs); // 5 s, then 0.5 s, to the next
        emit rig.overlay.owedFlashReady();
        QCOMPARE(rig.overlay.showingPicture(), shown);
        rig.scheduler.PictureFlashTime_Action();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.overlay.showingPicture(), 2000);
    }
    period->setMode(ModeTimer::Mode::Off);
}

// A message that waits for a person runs an event loop inside the flash, and the period's timer keeps
// running meanwhile: it must not start a second flash inside the first.
void OverlayTest::noFlashInsideAFlash()
{
    struct HoldingPrompter : test::RecordingPrompter
    {
        int depth = 0, deepest = 0;
        std::function<void()> periodEnds;
        void notice(const QString &text, Icon icon) override
        {
            deepest = std::max(deepest, ++depth);
            RecordingPrompter::notice(text, icon);
            QEventLoop hold; // the person takes a while to answer, and meanwhile the period ends
            QTimer::singleShot(20, periodEnds);
            QTimer::singleShot(150, &hold, &QEventLoop::quit);
            hold.exec();
            --depth;
        }
    };
    HoldingPrompter prompter;
    SchedulerRig rig(prompter, {"gone1.jpg", "gone2.jpg", "gone3.jpg"});
    Window1 &panel = rig.panel;
    prompter.periodEnds = [&panel] { emit panel.PictureFlashTimer()->action(); };
    for (int flash = 0; flash < 3; ++flash) {
        QVERIFY(rig.prepare());
        emit panel.PictureFlashTimer()->action();
    }
    QCOMPARE(prompter.deepest, 1);
    QCOMPARE(prompter.texts(), (QStringList{"Image gone1.jpg is damaged and cannot be displayed!",
                                            "Image gone2.jpg is damaged and cannot be displayed!",
                                            "Image gone3.jpg is damaged and cannot be displayed!"}));
}

// The desktop is asked shortly before the flash is due; a lock that comes in between takes that
// answer back, and the flash asks again.
void OverlayTest::answerAskedAheadIsTakenBackByALock()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(
        twoColours(40, 30, Qt::green, Qt::green).save(QDir(rig.paths.picturesFolder()).filePath("g.png")));
    FlashVerdict desktop = FlashVerdict::Flash;
    int asked = 0;
    rig.scheduler.setGate([&] {
        ++asked;
        return desktop;
    });
    ModeTimer &period = *rig.panel.PictureFlashTimer();

    // Asked ahead, and not again at the flash.
    QVERIFY(rig.prepare());
    emit period.aboutToFire();
    QCOMPARE(asked, 1);
    emit period.action();
    QCOMPARE(asked, 1);
    QVERIFY(rig.overlay.showingPicture());
    rig.scheduler.takeDownNow();

    // A lock between the question and the flash: asked again, and no picture.
    emit period.aboutToFire();
    QCOMPARE(asked, 2);
    desktop = FlashVerdict::Locked;
    rig.scheduler.takeDownNow();
    emit period.action();
    QCOMPARE(asked, 3);
    QCOMPARE(rig.scheduler.lastVerdict(), FlashVerdict::Locked);
    QVERIFY(!rig.overlay.showingPicture());

    // An answer from long before the flash (a forewarning of a deadline that moved) is no answer for
    // it: asked again at the flash.
    desktop = FlashVerdict::Flash;
    emit period.aboutToFire();
    QCOMPARE(asked, 4);
    desktop = FlashVerdict::Locked;
    QElapsedTimer aged;
    aged.start();
    while (aged.elapsed() < 250)
        QTest::qWait(20);
    emit period.action();
    QCOMPARE(asked, 5);
    QVERIFY(!rig.overlay.showingPicture());
}

// A repeating countdown that ends late keeps to its grid: the next deadline is one period after the
// last deadline, not after the late end. Read from the timer itself, so only a stall of a whole period
// could blur it.
void OverlayTest::repeatingCountdownKeepsToItsGrid()
{
    constexpr qint64 kPeriodNs = 200'000'000, kLateNs = 60'000'000;
    // A machine that stalls for a whole period moves the deadline on to the late end, as it should,
    // and hides the grid: the run is made again until one shows it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QElapsedTimer clock;
        ModeTimer repeating(int(kPeriodNs / 1'000'000), nullptr, Qt::PreciseTimer);
        QVector<qint64> ends, nextDeadlines;
        connect(&repeating, &ModeTimer::action, [&] {
            const qint64 now = clock.nsecsElapsed();
            ends << now;
            nextDeadlines << now + repeating.nsecsLeft();
        });
        clock.start();
        repeating.setMode(ModeTimer::Mode::Multiple);
        // The event loop busy past the first deadline, so that the first end is late.
        QTimer::singleShot(int(kPeriodNs / 1'000'000) - 50, [&] {
            while (clock.nsecsElapsed() < kPeriodNs + kLateNs) {
            }
        });
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (ends.size() >= 2)
                loop.quit();
        });
        check.start(5);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(ends.size() >= 2);
        QVERIFY2(ends[0] >= kPeriodNs + kLateNs, qPrintable(QString::number(ends[0])));
        if (ends[0] >= 2 * kPeriodNs - 10'000'000) {
            QVERIFY2(nextDeadlines[0] >= 2 * kPeriodNs - 1'000'000 &&
                         nextDeadlines[0] <= std::max(2 * kPeriodNs, ends[0]) + 1'000'000,
                     qPrintable(QString::number(nextDeadlines[0])));
            continue;
        }
        QVERIFY2(std::abs(nextDeadlines[0] - 2 * kPeriodNs) < 5'000'000,
                 qPrintable(QString::number(nextDeadlines[0])));
        QVERIFY2(ends[1] >= 2 * kPeriodNs, qPrintable(QString::number(ends[1])));
        return;
    }
    QFAIL("every run stalled for a whole period");
}

// A varied period: each countdown of a repeating timer is drawn anew from the period, and kept to the
// grid of the deadlines before it; the period itself stays what the slider set.
void OverlayTest::variedCountdownsAreDrawnAnewEachTime()
{
    const QList<int> draws{60, 300, 140, 90};
    QList<int> askedWith;
    ModeTimer repeating(100, nullptr, Qt::PreciseTimer);
    repeating.setIntervalDraw([&](int period) {
        askedWith << period;
        return draws.at((askedWith.size() - 1) % draws.size());
    });
    QElapsedTimer clock;
    QVector<qint64> ends, deadlines;
    connect(&repeating, &ModeTimer::action, [&] {
        const qint64 now = clock.nsecsElapsed();
        ends << now;
        deadlines << now + repeating.nsecsLeft();
    });
    clock.start();
    repeating.setMode(ModeTimer::Mode::Multiple);
    const qint64 first = clock.nsecsElapsed() + repeating.nsecsLeft();
    QVERIFY2(std::abs(first - 60'000'000) < 20'000'000, qPrintable(QString::number(first)));
    // Each deadline follows the one before by what was drawn for it; one whose countdown ended only
    // past it (a stalled machine) is taken from that end instead. Rounds run until two ended before
    // their next deadline, so a busy machine takes longer, and every round is checked.
    const auto countdownsOnTheGrid = [&] {
        int onGrid = 0;
        qint64 before = first;
        for (int i = 0; i < deadlines.size(); ++i) {
            const qint64 grid = before + qint64(draws.at((i + 1) % draws.size())) * 1'000'000;
            if (ends[i] < grid - 1'000'000)
                ++onGrid;
            before = deadlines[i];
        }
        return onGrid;
    };
    QTRY_VERIFY_WITH_TIMEOUT(deadlines.size() >= 3 && countdownsOnTheGrid() >= 2, 60000);
    repeating.setMode(ModeTimer::Mode::Off);
    QCOMPARE(repeating.period(), 100);
    QVERIFY(askedWith.size() >= 4);
    QVERIFY(std::all_of(askedWith.begin(), askedWith.end(), [](int p) { return p == 100; }));
    qint64 before = first;
    for (int i = 0; i < deadlines.size(); ++i) {
        const qint64 grid = before + qint64(draws.at((i + 1) % draws.size())) * 1'000'000;
        const QString what = QStringLiteral("countdown %1: ended %2 ns, next deadline %3 ns, grid %4 ns")
                                 .arg(i + 1)
                                 .arg(ends[i])
                                 .arg(deadlines[i])
                                 .arg(grid);
        if (ends[i] < grid - 1'000'000)
            QVERIFY2(std::abs(deadlines[i] - grid) < 1'000'000, qPrintable(what));
        else
            QVERIFY2(deadlines[i] > grid - 1'000'000 && deadlines[i] <= std::max(grid, ends[i]) + 1'000'000,
                     qPrintable(what));
        before = deadlines[i];
    }

    // A single countdown is never varied.
    askedWith.clear();
    repeating.setMode(ModeTimer::Mode::Off);
    repeating.setMode(ModeTimer::Mode::Single);
    QVERIFY(askedWith.isEmpty());
    repeating.setMode(ModeTimer::Mode::Off);
}

void OverlayTest::preciseCountdownsNeverEndEarly()
{
    // The event loop's timer is armed ahead of the deadline; what is left must be waited out, never
    // skipped. Only lower bounds are checked: how late a timer comes depends on the machine.
    QElapsedTimer clock;
    QVector<QPair<QString, qint64>> fired;
    const auto record = [&](const QString &name) { fired.append({name, clock.nsecsElapsed()}); };

    ModeTimer single(30, nullptr, Qt::PreciseTimer), backdated(200, nullptr, Qt::PreciseTimer),
        once(1000, nullptr, Qt::PreciseTimer), repeating(20, nullptr, Qt::PreciseTimer),
        stopped(10, nullptr, Qt::PreciseTimer), shortened(5000, nullptr, Qt::PreciseTimer),
        warned(60, nullptr, Qt::PreciseTimer), hurried(1000, nullptr, Qt::PreciseTimer),
        pressed(1000, nullptr, Qt::PreciseTimer);
    warned.setForewarning(20'000'000);
    hurried.setForewarning(20'000'000);
    pressed.setForewarning(20'000'000);
    connect(&pressed, &ModeTimer::aboutToFire, [&] { record("pressed warning"); });
    connect(&pressed, &ModeTimer::action, [&] { record("pressed"); });
    connect(&hurried, &ModeTimer::aboutToFire, [&] { record("hurried warning"); });
    connect(&hurried, &ModeTimer::action, [&] { record("hurried"); });
    connect(&warned, &ModeTimer::aboutToFire, [&] { record("warning"); });
    connect(&warned, &ModeTimer::action, [&] { record("warned"); });
    connect(&single, &ModeTimer::action, [&] { record("single"); });
    connect(&backdated, &ModeTimer::action, [&] { record("backdated"); });
    connect(&once, &ModeTimer::action, [&] { record("once"); });
    connect(&repeating, &ModeTimer::action, [&] { record("repeating"); });
    connect(&stopped, &ModeTimer::action, [&] { record("stopped"); });
    connect(&shortened, &ModeTimer::action, [&] { record("shortened"); });

    clock.start();
    single.setMode(ModeTimer::Mode::Single);
    backdated.startBackdated(ModeTimer::Mode::Single, 150'000'000); // 50 ms left
    once.startIn(70'000'000);
    repeating.setMode(ModeTimer::Mode::Multiple);
    stopped.setMode(ModeTimer::Mode::Single);
    stopped.setMode(ModeTimer::Mode::Off);
    shortened.setMode(ModeTimer::Mode::Single);
    shortened.setPeriod(90);
    // The countdown restarted with the new period, not left on the old deadline.
    QVERIFY2(shortened.nsecsLeft() <= 90'000'000, qPrintable(QString::number(shortened.nsecsLeft())));
    warned.setMode(ModeTimer::Mode::Multiple);
    // Less than half its lead left: no forewarning at all, rather than one that comes too late.
    hurried.startIn(5'000'000);
    // Less than its lead but more than half of it: forewarned at once.
    pressed.startIn(15'000'000);
    const auto times = [&](const QString &name) {
        QVector<qint64> t;
        for (const auto &[n, at] : fired)
            if (n == name)
                t << at;
        return t;
    };
    // A plain event loop (QTest's waiting sleeps between rounds and would make every timer late),
    // run until every countdown has ended, or ten seconds on a stalled machine.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!times("single").isEmpty() && !times("backdated").isEmpty() && !times("once").isEmpty() &&
            !times("shortened").isEmpty() && times("repeating").size() >= 4 && times("warned").size() >= 3 &&
            !times("hurried").isEmpty() && !times("pressed").isEmpty())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(times("single").size(), 1);
    QVERIFY(times("single")[0] >= 30'000'000);
    QCOMPARE(times("backdated").size(), 1);
    QVERIFY(times("backdated")[0] >= 50'000'000);
    QCOMPARE(times("once").size(), 1);
    QVERIFY(times("once")[0] >= 70'000'000);
    QCOMPARE(once.period(), 1000);
    QCOMPARE(once.mode(), ModeTimer::Mode::Off);
    QCOMPARE(times("shortened").size(), 1);
    QVERIFY(times("shortened")[0] >= 90'000'000);
    QVERIFY(times("stopped").isEmpty());
    QCOMPARE(times("hurried").size(), 1);
    QVERIFY(times("hurried")[0] >= 5'000'000);
    QVERIFY(times("hurried warning").isEmpty());
    QCOMPARE(times("pressed").size(), 1);
    QVERIFY(times("pressed")[0] >= 15'000'000);
    QCOMPARE(times("pressed warning").size(), 1);
    QVERIFY(times("pressed warning")[0] < times("pressed")[0]);
    // A repeating countdown keeps to its own deadlines: the n-th end is never before n periods.
    const QVector<qint64> r = times("repeating");
    QVERIFY(r.size() >= 4);
    for (int i = 0; i < r.size(); ++i)
        QVERIFY2(r[i] >= (i + 1) * 20'000'000, qPrintable(QString::number(i)));
    QCOMPARE(repeating.mode(), ModeTimer::Mode::Multiple);
    // Forewarned at most once before each end, no sooner than its lead allows, and the end still on
    // time. A countdown armed with less than half its lead left (the end before it came that late, on a
    // stalled machine) is given no forewarning; any other is given one.
    const QVector<qint64> warnings = times("warning"), ends = times("warned");
    QVERIFY(ends.size() >= 3);
    for (int i = 0; i < ends.size(); ++i) {
        const qint64 since = i == 0 ? 0 : ends[i - 1];
        const qint64 deadline = (i + 1) * 60'000'000; // at the earliest: a late end moves the next on
        int before = 0;
        for (const qint64 w : warnings)
            if (w > since && w < ends[i]) {
                ++before;
                // The event loop's timer counts whole milliseconds: a forewarning may come up to one early.
                QVERIFY2(w >= deadline - 21'000'000, qPrintable(QString::number(i)));
            }
        QVERIFY2(before <= 1, qPrintable(QStringLiteral("%1 forewarnings before end %2").arg(before).arg(i)));
        if (deadline - since >= 12'000'000)
            QVERIFY2(before == 1, qPrintable(QStringLiteral("no forewarning before end %1").arg(i)));
        QVERIFY2(ends[i] >= deadline, qPrintable(QString::number(i)));
    }
    QVERIFY(std::count_if(warnings.begin(), warnings.end(), [&](qint64 w) { return w > ends.last(); }) <= 1);
    // What ends soonest comes first.
    QStringList order;
    for (const auto &[n, at] : fired)
        if (n != "repeating" && !n.startsWith("warn") && !n.startsWith("hurried") && !n.startsWith("pressed"))
            order << n;
    QCOMPARE(order, QStringList({"single", "backdated", "once", "shortened"}));
}

void OverlayTest::onscreenTimeCountsFromThePresentation()
{
    Rig rig;
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    rig.flashList.setNames({"g.png"});
    rig.flashAndWait();
    QVERIFY(rig.overlay.showingPicture());
    QCOMPARE(rig.timerUsedNs.size(), 1);
    // Under way by what ran since the presentation, and by no more than that and the time to hide.
    QVERIFY(rig.timerUsedNs[0] >= 0);
    QVERIFY(rig.timerUsedNs[0] <= rig.overlay.nsecsSincePresented() + rig.overlay.nsecsToHide());
    rig.overlay.Hide();
    QVERIFY(rig.overlay.nsecsToHide() >= 0 && rig.overlay.nsecsToHide() <= 1'000'000);

    // A flash that presented nothing starts its countdown afresh, however long ago the last one was.
    QVERIFY(QTest::qWaitFor([&] { return rig.overlay.nsecsSincePresented() >= 60'000'000; }, 10000));
    rig.state.PreparedPicture = Picture();
    rig.flashList.setNames({});
    rig.flashAndWait();
    QVERIFY(!rig.overlay.showingPicture());
    QCOMPARE(rig.timerUsedNs.size(), 2);
    QCOMPARE(rig.timerUsedNs[1], 0);
}

QTEST_MAIN(OverlayTest)
#include "tst_overlay.moc"
