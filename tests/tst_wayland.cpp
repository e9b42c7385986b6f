// What a Wayland compositor tells, read on connections of our own, in a real session: sway, headless,
// from e2e/with-sway.sh. Idleness against a timeout and its end with a key, a focused full-screen
// window from the toplevel list, and a picture of the layer shell seen where it was put and gone
// when taken down.
#include "desktop/DesktopWatch.h"
#include "desktop/WaylandDesktop.h"
#include "desktop/WaylandGlobals.h"
#include "overlay/LayerSurface.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace vantrel;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString sway(const QString &command)
{
    return run("swaymsg", {command});
}

// The colour grim reads at one point of the output, as "rrggbb".
QString pixel(QPoint at)
{
    QProcess grim;
    grim.start("grim", {"-g", QString("%1,%2 1x1").arg(at.x()).arg(at.y()), "-t", "ppm", "-"});
    grim.waitForFinished(10000);
    return QString::fromLatin1(grim.readAllStandardOutput().right(3).toHex());
}

// Where sway has the window of `title`, and whether it has the focus; an empty rectangle when it
// has none of that title.
struct SwayWindow
{
    QRect rect;
    bool focused = false;
};
SwayWindow swayWindow(const QString &title)
{
    std::function<SwayWindow(const QJsonObject &)> find = [&](const QJsonObject &node) -> SwayWindow {
        if (node.value("name").toString() == title && node.value("type").toString().endsWith("con")) {
            const QJsonObject r = node.value("rect").toObject();
            return {QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                          r.value("height").toInt()),
                    node.value("focused").toBool()};
        }
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(children).toArray())
                if (const SwayWindow w = find(child.toObject()); !w.rect.isEmpty())
                    return w;
        return {};
    };
    return find(QJsonDocument::fromJson(run("swaymsg", {"-t", "get_tree"}).toUtf8()).object());
}

// A terminal window of that title, once sway shows it.
bool openWindow(const QString &title)
{
    sway(QStringLiteral("exec foot -T %1 cat").arg(title));
    return QTest::qWaitFor([&] { return !swayWindow(title).rect.isEmpty(); }, 20000);
}

void closeWindows(const QStringList &titles)
{
    for (const QString &title : titles)
        sway(QStringLiteral("[title=\"%1\"] kill").arg(title));
    const bool gone = QTest::qWaitFor(
        [&] {
            return std::all_of(titles.begin(), titles.end(),
                               [](const QString &t) { return swayWindow(t).rect.isEmpty(); });
        },
        10000);
    if (!gone)
        qWarning("windows left open: %s", qPrintable(titles.join(' ')));
}

QImage filled(QColor colour)
{
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idleAgainstATimeout();
    void focusedFullScreenWindow();
    void layerSurfaceShowsAndGoes();
    void picturesOfOneSizeEachShowThemselves();
    void aClickOnThePictureReachesTheWindowBelow();
    void pictureAboveAFullScreenWindow();
    void statusNamesTheSources();
};

void WaylandTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
        QSKIP("needs a sway session (e2e/with-sway.sh)");
    const QStringList globals = waylandGlobals();
    QVERIFY2(globals.contains("zwlr_layer_shell_v1"), qPrintable(globals.join(' ')));
}

// Told after the timeout without input; a key ends it.
void WaylandTest::idleAgainstATimeout()
{
    WaylandDesktop desktop;
    QVERIFY(desktop.available());
    QVERIFY(!desktop.idleSource().isEmpty());
    QCOMPARE(desktop.idleMs(), qint64(-1)); // nothing asked yet
    desktop.setIdleTimeout(1500);
    QCOMPARE(desktop.idleMs(), qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.idleMs() >= 1500, 15000);
    run("wtype", {"-k", "Shift_L"});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.idleMs(), qint64(0), 5000);
    desktop.setIdleTimeout(0);
    QCOMPARE(desktop.idleMs(), qint64(-1));
}

void WaylandTest::focusedFullScreenWindow()
{
    WaylandDesktop desktop;
    QVERIFY(desktop.hasToplevels());
    sway("exec foot -T wl-full cat");
    QTRY_VERIFY_WITH_TIMEOUT(run("swaymsg", {"-t", "get_tree"}).contains("\"wl-full\""), 20000);
    QVERIFY(!desktop.fullScreenActive());
    sway("[title=\"wl-full\"] focus");
    sway("[title=\"wl-full\"] fullscreen enable");
    QTRY_VERIFY_WITH_TIMEOUT((desktop.catchUp(), desktop.fullScreenActive()), 5000);
    // Full screen but not focused is no full-screen program at work.
    sway("exec foot -T wl-other cat");
    QTRY_VERIFY_WITH_TIMEOUT(run("swaymsg", {"-t", "get_tree"}).contains("\"wl-other\""), 20000);
    sway("[title=\"wl-full\"] fullscreen disable");
    QTRY_VERIFY_WITH_TIMEOUT((desktop.catchUp(), !desktop.fullScreenActive()), 5000);
    sway("[title=\"wl-full\"] kill");
    sway("[title=\"wl-other\"] kill");
    QTRY_VERIFY_WITH_TIMEOUT(!run("swaymsg", {"-t", "get_tree"}).contains("\"wl-"), 10000);
}

void WaylandTest::layerSurfaceShowsAndGoes()
{
    LayerSurface layer;
    QVERIFY(layer.ok());
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(255, 0, 0));
    const QPoint at(30, 40);
    const QString red = "ff0000";
    QVERIFY(pixel(at + QPoint(40, 30)) != red);
    layer.prepare(picture);
    QVERIFY(layer.prepared(picture));
    QVERIFY(layer.show(picture, at));
    // Drawn with the compositor's next frame.
    QTRY_COMPARE_WITH_TIMEOUT(pixel(at + QPoint(40, 30)), red, 2000);
    // Exactly its rectangle: its corners red, a pixel beyond them not.
    QCOMPARE(pixel(at), red);
    QCOMPARE(pixel(at + QPoint(79, 59)), red);
    QVERIFY(pixel(at + QPoint(80, 30)) != red);
    QVERIFY(pixel(at + QPoint(40, 60)) != red);
    QVERIFY(pixel(at - QPoint(1, 1)) != red);
    layer.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixel(at + QPoint(40, 30)) != red, 2000);
}

// One buffer after another, all of one size: each picture shows its own pixels, the first one again
// too, also when it was made ready before another was.
void WaylandTest::picturesOfOneSizeEachShowThemselves()
{
    LayerSurface layer;
    QVERIFY(layer.ok());
    const QPoint at(200, 100), middle = at + QPoint(40, 30);
    const QImage red = filled(QColor(255, 0, 0)), blue = filled(QColor(0, 0, 255)),
                 green = filled(QColor(0, 255, 0));
    layer.prepare(red);
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    layer.hide();
    layer.prepare(blue);
    QVERIFY(layer.prepared(blue));
    QVERIFY(!layer.prepared(red));
    QVERIFY(layer.show(blue, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("0000ff"), 2000);
    layer.hide();
    // Shown without being made ready first.
    QVERIFY(layer.show(green, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("00ff00"), 2000);
    layer.hide();
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    layer.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixel(middle) != "ff0000", 2000);
}

// While a picture is up, a click on it goes to the window under it, which takes the focus.
void WaylandTest::aClickOnThePictureReachesTheWindowBelow()
{
    QVERIFY(openWindow("wl-below"));
    QVERIFY(openWindow("wl-beside"));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-below", "wl-beside"}); });
    sway("[title=\"wl-beside\"] focus");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-beside").focused, 5000);
    const QRect below = swayWindow("wl-below").rect;
    QVERIFY(!below.intersects(swayWindow("wl-beside").rect));

    LayerSurface layer;
    QVERIFY(layer.ok());
    const QImage red = filled(QColor(255, 0, 0));
    const QPoint at = below.center() - QPoint(40, 30);
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(below.center()), QString("ff0000"), 2000);
    sway(QStringLiteral("seat seat0 cursor set %1 %2").arg(below.center().x()).arg(below.center().y()));
    sway("seat seat0 cursor press button1");
    sway("seat seat0 cursor release button1");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-below").focused, 5000);
    QCOMPARE(pixel(below.center()), QString("ff0000")); // the click came while the picture was up
    layer.hide();
}

// Above a full-screen window too: the picture is in the layer above every window.
void WaylandTest::pictureAboveAFullScreenWindow()
{
    QVERIFY(openWindow("wl-whole"));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-whole"}); });
    sway("[title=\"wl-whole\"] focus");
    sway("[title=\"wl-whole\"] fullscreen enable");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-whole").rect.topLeft() == QPoint(0, 0), 5000);
    LayerSurface layer;
    QVERIFY(layer.ok());
    // A point of the full-screen window well away from the picture shows what lies below it: the
    // window may still be drawing itself full screen when the picture comes.
    const QPoint at(300, 200), middle = at + QPoint(40, 30), away = at + QPoint(300, 200);
    QVERIFY(layer.show(filled(QColor(255, 0, 0)), at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    QVERIFY(pixel(away) != "ff0000");
    layer.hide();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), pixel(away), 5000);
}

void WaylandTest::statusNamesTheSources()
{
    DesktopWatch watch;
    QTest::qWait(300);
    const DesktopWatch::Sources sources = watch.sources();
    QVERIFY2(sources.idle.contains("idle"), qPrintable(sources.idle));
    QVERIFY2(sources.fullScreen.contains("zwlr_foreign_toplevel_manager_v1"), qPrintable(sources.fullScreen));
    QVERIFY2(sources.screenSaver == "not available here", qPrintable(sources.screenSaver));
}

QTEST_MAIN(WaylandTest)
#include "tst_wayland.moc"
