// What a Wayland compositor tells, read on connections of our own, in a real session: sway, headless,
// from e2e/with-sway.sh. Idleness against a timeout and its end with a key, a focused full-screen
// window from the toplevel list, and a picture of the layer shell seen where it was put and gone
// when taken down.
#include "desktop/DesktopWatch.h"
#include "desktop/WaylandDesktop.h"
#include "desktop/WaylandGlobals.h"
#include "overlay/LayerSurface.h"

#include <QProcess>
#include <QTest>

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

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idleAgainstATimeout();
    void focusedFullScreenWindow();
    void layerSurfaceShowsAndGoes();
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
