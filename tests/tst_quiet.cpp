// The real program on a real X screen (Xvfb, openbox, xcompmgr) where it must not flash: over a screen
// locker, under an active screen saver, over a full-screen program, while paused; and where it must:
// over a maximised window, once the lock has gone. Flashes are counted at the picture's centre by a
// separate process. Run it through e2e/with-desktop.sh --size 1024x768.
#include "flash/DesktopWatch.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenProbe.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace vantrel;
using test::ScreenProbe;

namespace {

const QColor kRed(255, 0, 0);
constexpr int kX = 512, kY = 384;
// Two periods of 5 s and some: a flash that was due would have come.
constexpr double kQuietMs = 11000;

QImage square(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray settings()
{
    return "#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 5000\n#Darkness 255\n"
           "#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n";
}

// A screen saver on the session bus, as desktops have one.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
    void set(bool on)
    {
        active = on;
        emit ActiveChanged(on);
    }
public slots:
    bool GetActive() { return active; }
signals:
    void ActiveChanged(bool on);
};

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

class QuietTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void desktopWatchSeesWhatTheScreenShows();
    void flashesOnlyWhereAllowed();
    void fullScreenOptionOff();
    void trayIconPausesAndResumes();
    void cleanupTestCase();

private:
    // Flashes seen at the centre within `ms`, against what the centre shows now.
    int flashesWithin(double ms, int atMost = 10);
    bool waitForColour(QColor colour, double ms, bool equal = true);
    void waitForPanel();

    ScreenProbe m_probe;
    QProcess m_bus;
    QString m_busAddress;
    FakeScreenSaver m_saver;
    QProcess m_xterm;
};

void QuietTest::initTestCase()
{
    QVERIFY2(m_probe.ok(), "no X display");
    QVERIFY(!qgetenv("VANTREL_BINARY").isEmpty());
    QCOMPARE(m_probe.width(), 1024);
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.compositorRunning(), 10000);

    // A session bus of the test's own, with a screen saver the test controls.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(), "no dbus-daemon");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || m_bus.waitForReadyRead(100), 10000);
    m_busAddress = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, "quiet-test");
    QVERIFY2(bus.isConnected(), qPrintable(m_busAddress));
    QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &m_saver,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
}

void QuietTest::cleanupTestCase()
{
    if (m_xterm.state() != QProcess::NotRunning) {
        m_xterm.kill();
        m_xterm.waitForFinished();
    }
    QDBusConnection::disconnectFromBus("quiet-test");
    m_bus.kill();
    m_bus.waitForFinished();
}

int QuietTest::flashesWithin(double ms, int atMost)
{
    return int(m_probe.watch(kX, kY, m_probe.pixel(kX, kY), atMost, ms).size());
}

bool QuietTest::waitForColour(QColor colour, double ms, bool equal)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (test::closeTo(m_probe.pixel(kX, kY), colour, 2) == equal)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void QuietTest::waitForPanel()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowNamed("Vantrel"), 20000);
}

// The watcher itself, in this process: each X source reads as the desktop shows it, and asking costs
// little (printed: it runs before every flash).
void QuietTest::desktopWatchSeesWhatTheScreenShows()
{
    DesktopWatch watch;
    DesktopState d = watch.current();
    QVERIFY(d.idleMs >= 0); // the X server's screen saver extension answers
    QVERIFY(!d.lockerOnTop && !d.fullScreenActive && !d.screenSaverActive);

    QVector<qint64> ns;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        d = watch.current();
        ns.append(clock.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    qInfo("asking the desktop before a flash: median %.3f ms, slowest %.3f ms", ns[25] / 1e6,
          ns.last() / 1e6);

    QProcess lock;
    lock.start("i3lock", {"-n", "-c", "202020"});
    QVERIFY(lock.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().lockerOnTop, 10000);
    lock.kill();
    lock.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().lockerOnTop, 10000);

    QProcess xterm;
    xterm.start("xterm", {"-fullscreen", "-title", "watchxterm"});
    QVERIFY(xterm.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().fullScreenActive, 10000);
    QVERIFY(!watch.current().lockerOnTop); // a managed full-screen window is no locker
    run("wmctrl", {"-r", "watchxterm", "-b", "remove,fullscreen"});
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().fullScreenActive, 10000);
    run("wmctrl", {"-r", "watchxterm", "-b", "add,maximized_vert,maximized_horz"});
    QTRY_VERIFY_WITH_TIMEOUT(
        run("xprop", {"-name", "watchxterm", "_NET_WM_STATE"}).contains("MAXIMIZED_HORZ"), 10000);
    QVERIFY(!watch.current().fullScreenActive);
    xterm.kill();
    xterm.waitForFinished();
}

void QuietTest::flashesOnlyWhereAllowed()
{
    test::ProgramUnderTest program;
    program.env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}}, "#PauseKey Ctrl+Alt+P\n");
    waitForPanel();
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);

    // A screen locker of the X kind: nothing over it; after it, flashes again.
    {
        QProcess lock;
        lock.start("i3lock", {"-n", "-c", "202020"});
        QVERIFY(lock.waitForStarted());
        QVERIFY(waitForColour(QColor(32, 32, 32), 10000));
        QCOMPARE(flashesWithin(kQuietMs), 0);
        lock.kill();
        lock.waitForFinished();
        QVERIFY(waitForColour(QColor(32, 32, 32), 10000, false));
    }
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);

    // A screen saver on the session bus.
    m_saver.set(true);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    m_saver.set(false);
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);

    // A lock that comes while a picture is on screen takes it down at once, before its 50 ms are up.
    // On a busy machine the lock may reach the program only after the picture's own end; then the
    // next flash is tried.
    {
        const QColor background = m_probe.pixel(kX, kY);
        const auto takenDown = [&program] {
            return program.flashEvents().filter("\ttaken down early").size();
        };
        const int before = takenDown();
        bool tookItDown = false;
        for (int attempt = 0; attempt < 5 && !tookItDown; ++attempt) {
            QElapsedTimer t;
            t.start();
            while (test::closeTo(m_probe.pixel(kX, kY), background, 2) && t.elapsed() < kQuietMs) {
            }
            QVERIFY2(t.elapsed() < kQuietMs, "no flash came");
            const double on = m_probe.nowMs();
            m_saver.set(true);
            while (!test::closeTo(m_probe.pixel(kX, kY), background, 2) && m_probe.nowMs() - on < 1000) {
            }
            qInfo("a 50 ms picture stayed %.1f ms once the screen saver started", m_probe.nowMs() - on);
            // The program says so once it has handled the lock, if the picture was still up then.
            tookItDown = QTest::qWaitFor([&] { return takenDown() > before; }, 3000);
            m_saver.set(false);
        }
        QVERIFY2(tookItDown, "no lock reached the program while its picture was on screen");
    }

    // The pause key, from anywhere.
    run("xdotool", {"key", "ctrl+alt+p"});
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"key", "ctrl+alt+p"});
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);

    // The control panel's Pause Flashing, with the pause in its title.
    const QString panel =
        run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel$"}).section('\n', 0, 0);
    QVERIFY(!panel.isEmpty());
    run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);

    // A full-screen program with the focus; back to a normal window; maximised, which is no full screen.
    m_xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "quietxterm"});
    QVERIFY(m_xterm.waitForStarted());
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("wmctrl", {"-r", "quietxterm", "-b", "remove,fullscreen"});
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);
    run("wmctrl", {"-r", "quietxterm", "-b", "add,maximized_vert,maximized_horz"});
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);
}

// With the option off, a full-screen program does not stop the flashes.
void QuietTest::fullScreenOptionOff()
{
    if (m_xterm.state() != QProcess::Running) {
        m_xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "quietxterm"});
        QVERIFY(m_xterm.waitForStarted());
    }
    test::ProgramUnderTest program;
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}}, "#PauseOnFullScreen False\n");
    waitForPanel();
    run("wmctrl", {"-r", "quietxterm", "-b", "add,fullscreen"});
    run("wmctrl", {"-a", "quietxterm"});
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-name", "quietxterm", "_NET_WM_STATE"}).contains("FULLSCREEN"),
                             5000);
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);
}

// Where the desktop has a tray, a click on the program's icon there pauses and resumes.
void QuietTest::trayIconPausesAndResumes()
{
    if (m_xterm.state() != QProcess::NotRunning) {
        m_xterm.kill();
        m_xterm.waitForFinished();
    }
    QProcess tray;
    tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                          "--height", "32", "--transparent", "false"});
    QVERIFY(tray.waitForStarted());
    test::ProgramUnderTest program;
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}});
    waitForPanel();
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.selectionOwned("_NET_SYSTEM_TRAY_S0"), 10000);

    // The icon is a window of the program's inside the tray's panel: "Vantrel" at W x H + X + Y.
    QString icon;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(icon = run("sh", {"-c", "xwininfo -root -tree | grep -A8 '\"panel\"' | grep '\"Vantrel\"'"}))
             .isEmpty(),
        10000);
    const QRegularExpressionMatch at =
        QRegularExpression(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))").match(icon);
    QVERIFY2(at.hasMatch(), qPrintable(icon));
    const QString x = QString::number(at.captured(3).toInt() + at.captured(1).toInt() / 2);
    const QString y = QString::number(at.captured(4).toInt() + at.captured(2).toInt() / 2);

    run("xdotool", {"mousemove", x, y, "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"mousemove", x, y, "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) >= 1, 5000);
    QCOMPARE(m_probe.windowsNamed("Vantrel (paused)", true), 0);
    QCOMPARE(flashesWithin(kQuietMs, 1), 1);
    tray.kill();
    tray.waitForFinished();
}

QTEST_MAIN(QuietTest)
#include "tst_quiet.moc"
