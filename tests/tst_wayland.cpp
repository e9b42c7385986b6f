// What a Wayland compositor tells, read on connections of our own, in a real session: sway, headless,
// from e2e/with-sway.sh. Idleness against a timeout and its end with a key, a focused full-screen
// window from the toplevel list, and a picture of the layer shell seen where it was put and gone
// when taken down.
#include "desktop/DesktopWatch.h"
#include "desktop/ScreenSaverBus.h"
#include "overlay/LayerSurface.h"
#include "platform/WaylandDesktop.h"
#include "platform/WaylandGlobals.h"

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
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

// Where sway has the window of `title`, whether it has the focus and is full screen; not `exists`
// when sway has none of that title.
struct SwayWindow
{
    bool exists = false;
    QRect rect;
    bool focused = false, fullScreen = false;
};
SwayWindow swayWindow(const QString &title)
{
    std::function<SwayWindow(const QJsonObject &)> find = [&](const QJsonObject &node) -> SwayWindow {
        if (node.value("name").toString() == title && node.value("type").toString().endsWith("con")) {
            const QJsonObject r = node.value("rect").toObject();
            return {true,
                    QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                          r.value("height").toInt()),
                    node.value("focused").toBool(), node.value("fullscreen_mode").toInt() != 0};
        }
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(children).toArray())
                if (const SwayWindow w = find(child.toObject()); w.exists)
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

// The outputs sway has on.
QStringList outputs()
{
    QStringList names;
    for (const QJsonValue output :
         QJsonDocument::fromJson(run("swaymsg", {"-t", "get_outputs"}).toUtf8()).array())
        if (output.toObject().value("active").toBool())
            names << output.toObject().value("name").toString();
    return names;
}

void closeWindows(const QStringList &titles)
{
    for (const QString &title : titles)
        sway(QStringLiteral("[title=\"%1\"] kill").arg(title));
    const bool gone = QTest::qWaitFor(
        [&] {
            return std::all_of(titles.begin(), titles.end(),
                               [](const QString &t) { return !swayWindow(t).exists; });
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
    void layerSurfaceShowsAndGoes();
    void picturesOfOneSizeEachShowThemselves();
    void transparentPartsShowWhatIsBelow();
    void aClickOnThePictureReachesTheWindowBelow();
    void pictureAboveAFullScreenWindow();
    void statusNamesTheSources();
    // Last: the monitor it adds stays, as this sway cannot take one away.
    void focusedFullScreenWindow();
};

void WaylandTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        // The test's entry runs it in a session: there a missing one is a fault, not a reason to skip.
        if (qEnvironmentVariableIsSet("VANTREL_WANTS_SWAY"))
            QFAIL("no sway session, though VANTREL_WANTS_SWAY says e2e/with-sway.sh gives one");
        QSKIP("needs a sway session (e2e/with-sway.sh)");
    }
    for (const char *tool : {"swaymsg", "foot", "grim", "wtype"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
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

// A picture's transparent parts (around a phrase's letters) show the window below, not an opaque
// block; its opaque parts show themselves.
void WaylandTest::transparentPartsShowWhatIsBelow()
{
    const QString behind = "336699";
    sway(QStringLiteral("exec foot -T wl-behind -o colors.background=%1 cat").arg(behind));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-behind"}); });
    QVERIFY(QTest::qWaitFor([] { return !swayWindow("wl-behind").rect.isEmpty(); }, 20000));
    const QPoint centre = swayWindow("wl-behind").rect.center();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(centre), behind, 10000);

    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 0));
    LayerSurface layer;
    QVERIFY(layer.ok());
    const QPoint at = centre - QPoint(40, 30), clear = at + QPoint(20, 30), red = at + QPoint(60, 30);
    QVERIFY(layer.show(picture, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(red), QString("ff0000"), 2000);
    QCOMPARE(pixel(clear), behind);
    QCOMPARE(pixel(at), behind);
    QCOMPARE(pixel(at + QPoint(79, 59)), QString("ff0000"));
    layer.hide();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(red), behind, 2000);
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
    // The buses name a screen saver only once one owns its name there and has answered; none owns one
    // in this session, so what the watch names at once is all it will name.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        for (const QString &service : ScreenSaverBus::services())
            QVERIFY2(!bus.interface()->isServiceRegistered(service), qPrintable(service + " on the bus"));
    DesktopWatch watch;
    const DesktopWatch::Sources sources = watch.sources();
    QVERIFY2(sources.idle.contains("idle"), qPrintable(sources.idle));
    QVERIFY2(sources.fullScreen.contains("zwlr_foreign_toplevel_manager_v1"), qPrintable(sources.fullScreen));
    QVERIFY2(sources.screenSaver == "not available here", qPrintable(sources.screenSaver));
}

// Full screen counts only while that window has the focus. sway keeps a full-screen window full
// screen while the focus is on another workspace or monitor; on its own workspace a new window maps
// behind it without the focus, and focusing one there ends full screen, so the focus goes elsewhere.
void WaylandTest::focusedFullScreenWindow()
{
    WaylandDesktop desktop;
    QVERIFY(desktop.hasToplevels());
    const auto active = [&] {
        desktop.catchUp();
        return desktop.fullScreenActive();
    };
    const QStringList outputsBefore = outputs();
    const auto cleanup = qScopeGuard([] {
        sway("workspace 1");
        closeWindows({"wl-full", "wl-two"});
    });
    QVERIFY(openWindow("wl-full"));
    sway("[title=\"wl-full\"] focus");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-full").focused, 10000);
    QVERIFY(!active());
    sway("[title=\"wl-full\"] fullscreen enable");
    QTRY_VERIFY_WITH_TIMEOUT(active(), 10000);

    // Each moves the focus away from the full-screen window; false when it could not.
    const std::pair<const char *, std::function<bool()>> elsewhere[] = {
        {"an empty workspace",
         [] {
             sway("workspace 2");
             return true;
         }},
        {"a window on another workspace",
         [] {
             sway("workspace 3");
             return openWindow("wl-two") &&
                    QTest::qWaitFor([] { return swayWindow("wl-two").focused; }, 10000);
         }},
        {"another monitor",
         [&] {
             sway("create_output");
             if (!QTest::qWaitFor([&] { return outputs().size() > outputsBefore.size(); }, 10000))
                 return false;
             for (const QString &output : outputs())
                 if (!outputsBefore.contains(output))
                     sway(QStringLiteral("focus output %1").arg(output));
             return true;
         }},
    };
    for (const auto &[where, leave] : elsewhere) {
        QVERIFY2(leave(), where);
        QTRY_VERIFY2_WITH_TIMEOUT(!swayWindow("wl-full").focused, where, 10000);
        QVERIFY2(swayWindow("wl-full").fullScreen, where);
        QTRY_VERIFY2_WITH_TIMEOUT(!active(), where, 10000);
        sway("[title=\"wl-full\"] focus");
        QTRY_VERIFY2_WITH_TIMEOUT(swayWindow("wl-full").focused, where, 10000);
        QVERIFY2(swayWindow("wl-full").fullScreen, where);
        QTRY_VERIFY2_WITH_TIMEOUT(active(), where, 10000);
    }

    // Focused, no longer full screen.
    sway("[title=\"wl-full\"] fullscreen disable");
    QTRY_VERIFY_WITH_TIMEOUT(!swayWindow("wl-full").fullScreen, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!active(), 10000);
}

QTEST_MAIN(WaylandTest)
#include "tst_wayland.moc"
