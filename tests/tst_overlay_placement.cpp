// Where a flash goes: the picture's place and size on the screen, from device pixels to Qt's logical
// windows, and which row of the list comes next.

#include "core/PictureChoice.h"
#include "core/ScreenMap.h"
#include "overlay/ScreenWatch.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <vector>

using namespace vantrel;

class PlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void screenMap_data();
    void screenMap();
    void screenMapAtOddScales();
    void rowChoice();
    void qtScreensMainFirst();
};

void PlacementTest::placement_data()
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

void PlacementTest::placement()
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
void PlacementTest::screenMap_data()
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

void PlacementTest::screenMap()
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
void PlacementTest::screenMapAtOddScales()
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

void PlacementTest::rowChoice()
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

// Without X11 the layout is Qt's screens, the main one first and marked main, the flashes on it: main()
// gives the offscreen platform three, the main one in the middle of the desktop. (Qt 6 lists its
// primary screen first whatever the platform does; a watch that loses that order shows here.)
void PlacementTest::qtScreensMainFirst()
{
    QCOMPARE(QGuiApplication::screens().size(), 3);
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("a-main"));
    const QList<QRect> expected{QRect(1280, 0, 1920, 1080), QRect(0, 0, 1280, 1024),
                                QRect(3200, 0, 1080, 1920)};

    ScreenWatch watch;
    const ScreenLayout layouts[] = {ScreenWatch::read(), watch.layout()};
    for (const ScreenLayout &layout : layouts) {
        QList<QRect> geometries;
        QList<bool> main;
        for (const Monitor &m : layout.monitors) {
            geometries << m.geometry;
            main << m.main;
        }
        QCOMPARE(geometries, expected);
        QCOMPARE(main, (QList<bool>{true, false, false}));
        QVERIFY(layout.sessionPlaces);
    }
    QCOMPARE(ScreenWatch::monitorsNow(), expected);
    // Flashes go to the main monitor until told another.
    const ScreenMap map = watch.current();
    QCOMPARE(map.screenOrigin, QPoint(1280, 0));
    QCOMPARE(map.availableSize(), QSize(1920, 1080));

    QSignalSpy changed(&watch, &ScreenWatch::changed);
    QVERIFY(!watch.refresh());
    QCOMPARE(changed.size(), 0);
}

int main(int argc, char **argv)
{
    // The offscreen platform adds its screens in the order of their names, the first its primary.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString config = dir.filePath("screens.json");
    test::writeFile(config, R"({"screens": [
            {"name": "b-left", "x": 0, "y": 0, "width": 1280, "height": 1024},
            {"name": "a-main", "x": 1280, "y": 0, "width": 1920, "height": 1080},
            {"name": "c-right", "x": 3200, "y": 0, "width": 1080, "height": 1920}]})");
    QByteArray platform = "-platform";
    QByteArray screens = "offscreen:configfile=" + QFile::encodeName(config);
    std::vector<char *> args(argv, argv + argc);
    args.push_back(platform.data());
    args.push_back(screens.data());
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    // As QTEST_MAIN makes it, with those arguments.
    QTEST_MAIN_SETUP()
    PlacementTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_overlay_placement.moc"
