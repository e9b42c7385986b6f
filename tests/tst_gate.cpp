// The rule "may I flash now?" and the options file it reads: decided in one place without a window.
#include "core/FlashGate.h"
#include "core/Options.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

Q_DECLARE_METATYPE(FlashVerdict)
Q_DECLARE_METATYPE(DesktopState)

class GateTest : public QObject
{
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void optionsFile_data();
    void optionsFile();
    void optionsRoundTripKeepsOtherLines();
};

void GateTest::decision_data()
{
    QTest::addColumn<DesktopState>("desktop");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("pauseOnFullScreen");
    QTest::addColumn<int>("idleMinutes");
    QTest::addColumn<FlashVerdict>("verdict");

    const DesktopState calm{false, false, false, false, 1000};
    const auto with = [&](auto change) {
        DesktopState d = calm;
        change(d);
        return d;
    };
    const DesktopState locked = with([](DesktopState &d) { d.sessionLocked = true; });
    const DesktopState locker = with([](DesktopState &d) { d.lockerOnTop = true; });
    const DesktopState saver = with([](DesktopState &d) { d.screenSaverActive = true; });
    const DesktopState full = with([](DesktopState &d) { d.fullScreenActive = true; });
    const DesktopState idle = with([](DesktopState &d) { d.idleMs = 5 * 60 * 1000; });
    const DesktopState almostIdle = with([](DesktopState &d) { d.idleMs = 5 * 60 * 1000 - 1; });
    const DesktopState unknownIdle = with([](DesktopState &d) { d.idleMs = -1; });
    const DesktopState everything{true, true, true, true, 3600 * 1000};

    QTest::newRow("nothing in the way") << calm << false << true << 5 << FlashVerdict::Flash;
    QTest::newRow("session locked") << locked << false << true << 5 << FlashVerdict::Locked;
    QTest::newRow("a locker's window on top") << locker << false << true << 5 << FlashVerdict::Locked;
    QTest::newRow("screen saver") << saver << false << true << 5 << FlashVerdict::ScreenSaver;
    QTest::newRow("lock wins over everything") << everything << true << true << 5 << FlashVerdict::Locked;
    QTest::newRow("locked even with the options off")
        << locked << false << false << 0 << FlashVerdict::Locked;
    QTest::newRow("screen saver with the options off")
        << saver << false << false << 0 << FlashVerdict::ScreenSaver;
    QTest::newRow("paused") << calm << true << true << 5 << FlashVerdict::Paused;
    QTest::newRow("full screen") << full << false << true << 5 << FlashVerdict::FullScreen;
    QTest::newRow("full screen, option off") << full << false << false << 5 << FlashVerdict::Flash;
    QTest::newRow("paused and full screen") << full << true << true << 5 << FlashVerdict::Paused;
    QTest::newRow("idle for the chosen time") << idle << false << true << 5 << FlashVerdict::Idle;
    QTest::newRow("a millisecond short of idle") << almostIdle << false << true << 5 << FlashVerdict::Flash;
    QTest::newRow("idle, but never is chosen") << idle << false << true << 0 << FlashVerdict::Flash;
    QTest::newRow("idle time unknown") << unknownIdle << false << true << 1 << FlashVerdict::Flash;
    QTest::newRow("full screen before idle") << with([](DesktopState &d) {
        d.fullScreenActive = true;
        d.idleMs = 24 * 3600 * 1000;
    }) << false << true << 1 << FlashVerdict::FullScreen;
}

void GateTest::decision()
{
    QFETCH(DesktopState, desktop);
    QFETCH(bool, paused);
    QFETCH(bool, pauseOnFullScreen);
    QFETCH(int, idleMinutes);
    QFETCH(FlashVerdict, verdict);
    Options options;
    options.pauseOnFullScreen = pauseOnFullScreen;
    options.idleMinutes = idleMinutes;
    const FlashVerdict got = mayFlash(desktop, paused, options);
    QVERIFY2(got == verdict, qPrintable(describe(got) + " != " + describe(verdict)));
}

void GateTest::optionsFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("idle");
    QTest::addColumn<QString>("key");
    QTest::newRow("missing: defaults") << false << QByteArray() << true << 5 << "";
    QTest::newRow("empty: defaults") << true << QByteArray() << true << 5 << "";
    QTest::newRow("all set") << true
                             << QByteArray("#PauseOnFullScreen False\n#IdleMinutes 0\n#PauseKey Ctrl+Alt+P\n")
                             << false << 0 << "Ctrl+Alt+P";
    QTest::newRow("keys in any case, CR LF")
        << true << QByteArray("#pauseonfullscreen false\r\n#IDLEMINUTES 12\r\n") << false << 12 << "";
    QTest::newRow("anything but False keeps the pause")
        << true << QByteArray("#PauseOnFullScreen maybe\n") << true << 5 << "";
    QTest::newRow("idle held in range") << true << QByteArray("#IdleMinutes -4\n") << true << 0 << "";
    QTest::newRow("absurd idle saturates")
        << true << QByteArray("#IdleMinutes 99999999999999999999\n") << true << 1440 << "";
    QTest::newRow("garbage lines ignored")
        << true << QByteArray("hello\n\n#IdleMinutes 7\n") << true << 7 << "";
}

void GateTest::optionsFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(bool, fullScreen);
    QFETCH(int, idle);
    QFETCH(QString, key);
    QTemporaryDir dir;
    if (exists)
        test::writeFile(dir.filePath(Options::fileName()), contents);
    const Options o = Options::load(dir.path());
    QCOMPARE(o.pauseOnFullScreen, fullScreen);
    QCOMPARE(o.idleMinutes, idle);
    QCOMPARE(o.pauseKey, key);
}

// A later version's keys survive a save by this one; the file reads back as written.
void GateTest::optionsRoundTripKeepsOtherLines()
{
    QTemporaryDir dir;
    test::writeFile(dir.filePath(Options::fileName()), "#StartAtLogin True\n#IdleMinutes 3\n");
    Options o = Options::load(dir.path());
    o.pauseKey = "Ctrl+Alt+F9";
    o.pauseOnFullScreen = false;
    QVERIFY(o.save(dir.path()));
    QCOMPARE(
        test::readFile(dir.filePath(Options::fileName())),
        QByteArray("#PauseOnFullScreen False\n#IdleMinutes 3\n#PauseKey Ctrl+Alt+F9\n#StartAtLogin True\n"));
    QVERIFY(Options::load(dir.path()) == o);
    // The settings file is not touched.
    QVERIFY(!QFile::exists(dir.filePath("vantrel.txt")));
}

QTEST_GUILESS_MAIN(GateTest)
#include "tst_gate.moc"
