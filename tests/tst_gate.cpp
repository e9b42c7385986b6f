// The rule "may I flash now?" and the options file it reads: decided in one place without a window.
#include "core/DesktopRules.h"
#include "core/FlashGate.h"
#include "core/KeyNames.h"
#include "core/Options.h"
#include "desktop/BusIdle.h"
#include "desktop/BusNames.h"
#include "desktop/DesktopWatch.h"
#include "desktop/InhibitorBus.h"
#include "desktop/LoginSession.h"
#include "desktop/ScreenSaverBus.h"
#include "platform/X11Desktop.h"
#include "support/FakeBus.h"
#include "support/TestFiles.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace vantrel;

// Checks the decisions behind a flash as tables: each test slot has a partner ending in _data that
// fills its rows, and Qt runs the slot once per row. The verdict tests hand mayFlash a made-up
// desktop state, options and a fixed time. The options tests write a file in a temporary folder,
// load it, and in some cases save and load again. The rest feed plain rectangles to the two
// geometry rules and serve idle times on a private bus. Both types below are declared to Qt's
// meta-type system so that they can be table columns.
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
    void pauseKeyRule_data();
    void pauseKeyRule();
    void pauseKeyKeysym_data();
    void pauseKeyKeysym();
    void pauseKept_data();
    void pauseKept();
    void lockerCoversScreen_data();
    void lockerCoversScreen();
    void fullScreenProgram_data();
    void fullScreenProgram();
    void idleFromTheBus_data();
    void idleFromTheBus();
    void idleServiceThatQuitsTakesItsFigure_data();
    void idleServiceThatQuitsTakesItsFigure();
    void busSourcesFollowTheirService_data();
    void busSourcesFollowTheirService();
    void screenSaverHeardUnderItsName_data();
    void screenSaverHeardUnderItsName();
    void saversSignalOvertakesAnAnswer();
    void inhibitorHeardUnderItsName_data();
    void inhibitorHeardUnderItsName();
    void inhibitorThatFailsToAnswerIsNotHeard_data();
    void inhibitorThatFailsToAnswerIsNotHeard();
    void questionsStartNoService();
    void sessionBusFromTheRuntimeFolder_data();
    void sessionBusFromTheRuntimeFolder();
    void loginSessionOnlyItsLockIsALock();
    void loginIdleTime_data();
    void loginIdleTime();
    void idleFollowsEachQuestion_data();
    void idleFollowsEachQuestion();
    void desktopWatchTakesIdleInOrder();
};

namespace {

// A clock's time in microseconds, as logind gives its idle hints.
quint64 clockUs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return quint64(now.tv_sec) * 1'000'000 + quint64(now.tv_nsec) / 1000;
}

// The properties a PropertiesChanged signal named, in the order heard.
class HeardProperties : public QObject
{
    Q_OBJECT
public:
    QStringList names;
public slots:
    void changed(const QString &, const QVariantMap &changed, const QStringList &)
    {
        names += changed.keys();
    }
};

} // namespace

// The rows also fix the order in which reasons win: a lock before all else, a pause before the
// active hours, the hours before full screen, and full screen or a kept-awake screen before
// idleness. Reordering the checks in mayFlash changes the reason reported even where no flash is
// due either way.
void GateTest::decision_data()
{
    QTest::addColumn<DesktopState>("desktop");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("pauseOnFullScreen");
    QTest::addColumn<int>("idleMinutes");
    // Values streamed into a row must follow the order of these calls and match their types
    // exactly, which is why the rows end in QString() and not a bare "" where no hours are set.
    QTest::addColumn<FlashVerdict>("verdict");
    // Active hours, read at noon on a Monday; empty: always.
    QTest::addColumn<QString>("hours");

    const DesktopState calm{false, false, false, false, 1000};
    // Works on a copy of calm, so each state differs from it only in what the lambda sets, and a
    // changed verdict can be put down to that.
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
    // With 5 minutes chosen the limit is 300000 ms and counts as idle itself; 299999 ms still
    // flashes.
    const DesktopState almostIdle = with([](DesktopState &d) { d.idleMs = 5 * 60 * 1000 - 1; });
    const DesktopState unknownIdle = with([](DesktopState &d) { d.idleMs = -1; });
    const DesktopState everything{true, true, true, true, 3600 * 1000};

    QTest::newRow("nothing in the way") << calm << false << true << 5 << FlashVerdict::Flash << QString();
    QTest::newRow("session locked") << locked << false << true << 5 << FlashVerdict::Locked << QString();
    QTest::newRow("a locker's window on top")
        << locker << false << true << 5 << FlashVerdict::Locked << QString();
    QTest::newRow("screen saver") << saver << false << true << 5 << FlashVerdict::ScreenSaver << QString();
    QTest::newRow("lock wins over everything")
        << everything << true << true << 5 << FlashVerdict::Locked << QString();
    // Locks and screen savers are no matter of choice: with full-screen pausing off and idle
    // minutes at 0 they still hold the flash back.
    QTest::newRow("locked even with the options off")
        << locked << false << false << 0 << FlashVerdict::Locked << QString();
    QTest::newRow("screen saver with the options off")
        << saver << false << false << 0 << FlashVerdict::ScreenSaver << QString();
    QTest::newRow("paused") << calm << true << true << 5 << FlashVerdict::Paused << QString();
    QTest::newRow("full screen") << full << false << true << 5 << FlashVerdict::FullScreen << QString();
    QTest::newRow("full screen, option off")
        << full << false << false << 5 << FlashVerdict::Flash << QString();
    QTest::newRow("paused and full screen") << full << true << true << 5 << FlashVerdict::Paused << QString();
    QTest::newRow("idle for the chosen time")
        << idle << false << true << 5 << FlashVerdict::Idle << QString();
    QTest::newRow("a millisecond short of idle")
        << almostIdle << false << true << 5 << FlashVerdict::Flash << QString();
    // 0 minutes means never. Compared like any other limit it would be reached at once, and
    // nothing would ever flash.
    QTest::newRow("idle, but never is chosen")
        << idle << false << true << 0 << FlashVerdict::Flash << QString();
    // -1 stands for an unknown idle time and must not stop flashes, even with a limit of one
    // minute.
    QTest::newRow("idle time unknown")
        << unknownIdle << false << true << 1 << FlashVerdict::Flash << QString();
    const DesktopState awake = with([](DesktopState &d) { d.keptAwake = true; });
    QTest::newRow("a program keeps the screen awake")
        << awake << false << true << 5 << FlashVerdict::KeptAwake << QString();
    // There is no separate option for this: pauseOnFullScreen governs kept-awake screens as well.
    QTest::newRow("kept awake, option off")
        << awake << false << false << 5 << FlashVerdict::Flash << QString();
    QTest::newRow("kept awake while locked") << with([](DesktopState &d) {
        d.keptAwake = true;
        d.sessionLocked = true;
    }) << false << false << 0 << FlashVerdict::Locked
                                             << QString();
    // Someone watching a film touches nothing for hours, so the state is idle for a day as well;
    // the reason given is still the program keeping the screen awake.
    QTest::newRow("kept awake and idle") << with([](DesktopState &d) {
        d.keptAwake = true;
        d.idleMs = 24 * 3600 * 1000;
    }) << false << true << 1 << FlashVerdict::KeptAwake
                                         << QString();
    QTest::newRow("full screen before idle") << with([](DesktopState &d) {
        d.fullScreenActive = true;
        d.idleMs = 24 * 3600 * 1000;
    }) << false << true << 1 << FlashVerdict::FullScreen
                                             << QString();

    const QString morning = QStringLiteral("08:00-11:00");
    QTest::newRow("outside the active hours")
        << calm << false << true << 5 << FlashVerdict::OutsideHours << morning;
    QTest::newRow("inside them") << calm << false << true << 5 << FlashVerdict::Flash << "09:00-17:00";
    // The range wraps past midnight. Noon is after 02:00 and before 22:00, so it lies outside; a
    // plain start <= now < end test could never be true for such a range.
    QTest::newRow("across midnight, at noon")
        << calm << false << true << 5 << FlashVerdict::OutsideHours << "22:00-02:00";
    // The "days " prefix belongs to this table alone; decision() cuts it off and passes "Sat,Sun"
    // to readDays.
    QTest::newRow("not a chosen day")
        << calm << false << true << 5 << FlashVerdict::OutsideHours << "days Sat,Sun";
    QTest::newRow("locked outside the hours")
        << locked << false << true << 5 << FlashVerdict::Locked << morning;
    QTest::newRow("paused outside the hours") << calm << true << true << 5 << FlashVerdict::Paused << morning;
    QTest::newRow("outside the hours before full screen")
        << full << false << true << 5 << FlashVerdict::OutsideHours << morning;
}

void GateTest::decision()
{
    QFETCH(DesktopState, desktop);
    QFETCH(bool, paused);
    QFETCH(bool, pauseOnFullScreen);
    QFETCH(int, idleMinutes);
    QFETCH(FlashVerdict, verdict);
    QFETCH(QString, hours);
    Options options;
    options.pauseOnFullScreen = pauseOnFullScreen;
    options.idleMinutes = idleMinutes;
    if (hours.startsWith("days "))
        QVERIFY(options.activeHours.readDays(hours.mid(5)));
    else if (!hours.isEmpty())
        QVERIFY(options.activeHours.readHours(hours));
    // A fixed local time, so the rows on hours and days do not depend on when the test runs. The
    // date must stay a Monday for the "Sat,Sun" row to mean what it says.
    const QDateTime mondayNoon(QDate(2026, 12, 14), QTime(12, 0));
    const FlashVerdict got = mayFlash(desktop, paused, options, mondayNoon);
    QVERIFY2(got == verdict, qPrintable(describe(got) + " != " + describe(verdict)));
}

// A missing file and an empty one are separate cases, hence the exists column: both must give the
// defaults, full-screen pause on, 5 minutes and no key.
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
    // Only False switches the pause off; an unreadable value leaves the default.
    QTest::newRow("anything but False keeps the pause")
        << true << QByteArray("#PauseOnFullScreen maybe\n") << true << 5 << "";
    // Minutes are held between 0 and 1440, a whole day, so -4 becomes 0, which is never.
    QTest::newRow("idle held in range") << true << QByteArray("#IdleMinutes -4\n") << true << 0 << "";
    // Twenty digits do not fit in 64 bits. The value has to end at the upper limit, neither
    // wrapping round nor falling back to the default of 5.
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
    // The known keys come first in a fixed order, with #Paused added though it was not in the
    // file. The unknown #StartAtLogin moves from the first line to the last, unchanged.
    QCOMPARE(test::readFile(dir.filePath(Options::fileName())),
             QByteArray("#PauseOnFullScreen False\n#IdleMinutes 3\n#PauseKey Ctrl+Alt+F9\n#Paused False\n"
                        "#StartAtLogin True\n"));
    QVERIFY(Options::load(dir.path()) == o);
    // No pause key: the line stays, with no space after its name.
    o.pauseKey.clear();
    QVERIFY(o.save(dir.path()));
    QVERIFY(test::readFile(dir.filePath(Options::fileName())).contains("\n#PauseKey\n#Paused False\n"));
    QVERIFY(Options::load(dir.path()) == o);
    // The settings file is not touched.
    QVERIFY(!QFile::exists(dir.filePath("vantrel.txt")));
}

// A global pause key must hold Ctrl, Alt or Super, or be F1 to F12; one in the options file that does
// not is set aside, with a word for the user.
void GateTest::pauseKeyRule_data()
{
    // The same rows check the rule itself and the loading of a file that holds the key, so the two
    // cannot drift apart.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("none") << "" << true;
    QTest::newRow("Space") << "Space" << false;
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("a letter") << "P" << false;
    QTest::newRow("Shift and a letter") << "Shift+P" << false;
    QTest::newRow("Escape") << "Esc" << false;
    QTest::newRow("Ctrl") << "Ctrl+P" << true;
    QTest::newRow("Alt") << "Alt+P" << true;
    // Meta is Qt's name for the Super key.
    QTest::newRow("Super") << "Meta+P" << true;
    QTest::newRow("Ctrl Alt") << "Ctrl+Alt+P" << true;
    // Loading must give back the text as written, with Shift before Ctrl, though Qt itself would
    // write the modifiers in another order.
    QTest::newRow("Shift Ctrl") << "Shift+Ctrl+Space" << true;
    QTest::newRow("F1") << "F1" << true;
    QTest::newRow("F12") << "F12" << true;
    QTest::newRow("Shift F5") << "Shift+F5" << true;
    QTest::newRow("F13 alone") << "F13" << false;
    QTest::newRow("Pause alone") << "Pause" << false;
    // Each stroke would pass alone, but a sequence of two is refused.
    QTest::newRow("two keys") << "Ctrl+A, Ctrl+B" << false;
    QTest::newRow("nonsense") << "Ctrl+Nope" << false;
}

void GateTest::pauseKeyRule()
{
    QFETCH(QString, key);
    QFETCH(bool, allowed);
    QCOMPARE(pauseKeyProblem(key).isEmpty(), allowed);
    QTemporaryDir dir;
    // For the empty key this writes the name and a space, which must read as no key and raise no
    // notice.
    test::writeFile(dir.filePath(Options::fileName()), "#PauseKey " + key.toUtf8() + "\n#IdleMinutes 3\n");
    const Options o = Options::load(dir.path());
    QCOMPARE(o.pauseKey, allowed ? key : QString());
    QCOMPARE(o.notices.size(), allowed ? 0 : 1);
    // A refused key must not stop the lines after it from being read.
    QCOMPARE(o.idleMinutes, 3);
}

// The key the X server is asked to grab for a pause key: X's own name for it, or none.
void GateTest::pauseKeyKeysym_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("keysym");
    const QList<QPair<int, quint32>> keys{
        {Qt::Key_A, XK_a},
        {Qt::Key_P, XK_p},
        {Qt::Key_Z, XK_z},
        {Qt::Key_0, XK_0},
        {Qt::Key_5, XK_5},
        {Qt::Key_9, XK_9},
        {Qt::Key_F1, XK_F1},
        {Qt::Key_F2, XK_F2},
        {Qt::Key_F9, XK_F9},
        {Qt::Key_F10, XK_F10},
        {Qt::Key_F12, XK_F12},
        {Qt::Key_F13, XK_F13},
        {Qt::Key_F24, XK_F24},
        {Qt::Key_Pause, XK_Pause},
        {Qt::Key_ScrollLock, XK_Scroll_Lock},
        {Qt::Key_Space, XK_space},
        // Next to those mapped, and none of them.
        {Qt::Key_At, 0},
        {Qt::Key_BracketLeft, 0},
        {Qt::Key_Slash, 0},
        {Qt::Key_Colon, 0},
        {Qt::Key_F25, 0},
        {Qt::Key_Escape, 0},
        {Qt::Key_Return, 0},
        {Qt::Key_Print, 0},
    };
    for (const auto &[key, sym] : keys)
        QTest::newRow(qPrintable(QKeySequence(key).toString())) << key << sym;
}

void GateTest::pauseKeyKeysym()
{
    QFETCH(int, key);
    QFETCH(quint32, keysym);
    QCOMPARE(quint32(keysymOf(key)), keysym);
}

// The user's pause outlasts a restart: until resumed, or until a time, which may have passed by the
// next start.
void GateTest::pauseKept_data()
{
    // paused and until are what the file says; pausedAtNoon is what follows from them at a given
    // moment. Loading does not compare with the clock, so a pause already over still loads as
    // paused, with its time.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<bool>("pausedAtNoon");
    const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    QTest::newRow("not paused") << QByteArray("#Paused False\n") << false << QDateTime() << false;
    QTest::newRow("no line") << QByteArray("#IdleMinutes 3\n") << false << QDateTime() << false;
    QTest::newRow("until resumed") << QByteArray("#Paused True\n") << true << QDateTime() << true;
    QTest::newRow("any case") << QByteArray("#paused TRUE\n") << true << QDateTime() << true;
    QTest::newRow("until an hour after noon")
        << QByteArray("#Paused 2026-12-13T13:00:00Z\n") << true << noon.addSecs(3600) << true;
    // 14:00 at +02:00 is 12:00 UTC, exactly noon, and the pause is over by then: the end time
    // itself no longer belongs to it. QDateTime compares moments, so the zone makes no difference
    // to the match with until.
    QTest::newRow("a time in another zone")
        << QByteArray("#Paused 2026-12-13T14:00:00+02:00\n") << true << noon << false;
    QTest::newRow("a time already past")
        << QByteArray("#Paused 2026-12-13T11:59:59Z\n") << true << noon.addSecs(-1) << false;
    QTest::newRow("garbage is no pause") << QByteArray("#Paused tomorrow\n") << false << QDateTime() << false;
}

void GateTest::pauseKept()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, paused);
    QFETCH(QDateTime, until);
    QFETCH(bool, pausedAtNoon);
    const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    QTemporaryDir dir;
    test::writeFile(dir.filePath(Options::fileName()), line);
    const Options o = Options::load(dir.path());
    QCOMPARE(o.paused, paused);
    QCOMPARE(o.pausedUntil, until);
    QCOMPARE(o.pausedAt(noon), pausedAtNoon);
    // Saved and read again, it is the same pause.
    QVERIFY(o.save(dir.path()));
    // The second load catches a save that loses the end time or shifts it to another zone's hour.
    const Options again = Options::load(dir.path());
    QCOMPARE(again.paused, paused);
    QCOMPARE(again.pausedUntil, until);
    QCOMPARE(again.pausedAt(noon), pausedAtNoon);
}

void GateTest::lockerCoversScreen_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("covers");
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("the whole screen") << screen << screen << true;
    QTest::newRow("larger than the screen") << QRect(-10, -10, 2000, 1000) << screen << true;
    // One pixel is missing on each side: 1 + 1022 + 1 = 1024 across and 1 + 766 + 1 = 768 down.
    QTest::newRow("a pixel short of every edge") << QRect(1, 1, 1022, 766) << screen << true;
    QTest::newRow("a menu") << QRect(100, 100, 200, 300) << screen << false;
    QTest::newRow("a notification in the corner") << QRect(700, 20, 300, 80) << screen << false;
    // 728 of 768 rows is about 94.8 % of the area and still no cover, while the 156x116 window on
    // the 160x120 screen below has only about 94.3 % and is one. A single share of the area cannot
    // satisfy both; the gap at the edges has to count.
    QTest::newRow("all but a panel's height") << QRect(0, 0, 1024, 728) << screen << false;
    QTest::newRow("all but a column") << QRect(40, 0, 984, 768) << screen << false;
    // The size fits, but the window starts where this screen ends, so position counts too.
    QTest::newRow("the other monitor") << QRect(1024, 0, 1024, 768) << screen << false;
    QTest::newRow("a second monitor's screen")
        << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << true;
    // An empty rectangle lies within any window, so it needs an answer of its own: no.
    QTest::newRow("no screen") << screen << QRect() << false;
    // A small screen (a nested X server) still forgives a locker two pixels short.
    QTest::newRow("two pixels short of a 160x120 screen")
        << QRect(2, 2, 156, 116) << QRect(0, 0, 160, 120) << true;
}

void GateTest::lockerCoversScreen()
{
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(bool, covers);
    QCOMPARE(coversScreen(window, screen), covers);
}

// The mark decides alone, whatever the size. Without it the window must cover a monitor and not be
// maximised, since a maximised window with no panel beside it has the same rectangle as a
// full-screen one.
void GateTest::fullScreenProgram_data()
{
    QTest::addColumn<QRect>("client");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("fullScreen");
    // Two monitors side by side, the main one on the right.
    QTest::newRow("marked full screen") << QRect(0, 0, 10, 10) << true << false << true;
    QTest::newRow("marked, and maximised too") << QRect(1920, 0, 1920, 1080) << true << true << true;
    QTest::newRow("unmarked, exactly the main monitor")
        << QRect(1920, 0, 1920, 1080) << false << false << true;
    QTest::newRow("unmarked, exactly the other monitor") << QRect(0, 0, 1920, 1080) << false << false << true;
    // The window ends one column before the 1920 wide monitor does; that much is forgiven.
    QTest::newRow("a monitor rounded a pixel larger") << QRect(0, 0, 1919, 1080) << false << false << true;
    QTest::newRow("over both") << QRect(0, 0, 3840, 1080) << false << false << true;
    QTest::newRow("maximised without a panel") << QRect(1920, 0, 1920, 1080) << false << true << false;
    // The bottom edge fits, 24 + 1056 = 1080, but the 24 rows at the top stay free.
    QTest::newRow("below a title bar") << QRect(1920, 24, 1920, 1056) << false << false << false;
    QTest::newRow("half a monitor") << QRect(1920, 0, 960, 1080) << false << false << false;
    // As large as a monitor, yet it spans x 960 to 2879 and so covers half of each. Comparing
    // sizes alone would get this wrong.
    QTest::newRow("across the seam, covering neither")
        << QRect(960, 0, 1920, 1080) << false << false << false;
    QTest::newRow("no window") << QRect() << false << false << false;
}

void GateTest::fullScreenProgram()
{
    QFETCH(QRect, client);
    QFETCH(bool, marked);
    QFETCH(bool, maximised);
    QFETCH(bool, fullScreen);
    const QList<QRect> monitors{QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    QCOMPARE(isFullScreen(client, monitors, marked, maximised), fullScreen);
}

// Idle time from the desktops' services on a private bus: the first that answers counts, even when
// it answers that someone has just touched the keyboard.
void GateTest::idleFromTheBus_data()
{
    QTest::addColumn<QVariant>("mutter"); // GNOME's answer, none when invalid
    QTest::addColumn<QVariant>("kde");
    QTest::addColumn<qint64>("idleMs");
    QTest::addColumn<QString>("source");
    const QString mutter = "org.gnome.Mutter.IdleMonitor.GetIdletime";
    const QString kde = "org.freedesktop.ScreenSaver.GetSessionIdleTime";
    // Both services give milliseconds but in different D-Bus types, 64-bit for GNOME and 32-bit
    // for KDE, so the answers are typed to match.
    QTest::newRow("GNOME first") << QVariant::fromValue(quint64(65000)) << QVariant::fromValue(uint(5000))
                                 << qint64(65000) << mutter;
    // Zero is an answer, not a missing one. Taken for a failure, it would let KDE's 5000 through.
    QTest::newRow("GNOME just touched")
        << QVariant::fromValue(quint64(0)) << QVariant::fromValue(uint(5000)) << qint64(0) << mutter;
    QTest::newRow("KDE alone") << QVariant() << QVariant::fromValue(uint(7000)) << qint64(7000) << kde;
}

void GateTest::idleFromTheBus()
{
    QFETCH(QVariant, mutter);
    QFETCH(QVariant, kde);
    QFETCH(qint64, idleMs);
    QFETCH(QString, source);
    // A bus of its own keeps the real desktop's idle services, and the tester's own keyboard, out
    // of the result.
    test::PrivateBus services("idle-services");
    QVERIFY2(services.start(), "no dbus-daemon");
    // With no answer to give, the GNOME name is not put on the bus at all, as on a desktop without
    // it.
    if (mutter.isValid())
        services
            .serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                   "org.gnome.Mutter.IdleMonitor")
            .method("GetIdletime", [mutter](const QDBusMessage &) { return mutter; });
    services
        .serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver")
        .method("GetSessionIdleTime", [kde](const QDBusMessage &) { return kde; });
    {
        // The inner block ends BusIdle, and with it its use of the connection, before the
        // connection is dropped by name below.
        BusIdle idle(QDBusConnection::connectToBus(services.address(), "idle-client"));
        // Retried while events are handled, as the figure may not be there on the first call. The
        // source is read only once it has arrived.
        QTRY_COMPARE(idle.idleMs(), idleMs);
        QCOMPARE(idle.source(), source);
    }
    // Qt keeps connections by name. Left in place, "idle-client" would be handed to the next row
    // still tied to this row's bus.
    QDBusConnection::disconnectFromBus("idle-client");
}

// GNOME's and KDE's idle services both on the bus, and one quits: its last figure goes with it, and the
// other's stays, though nobody has asked either again meanwhile.
void GateTest::idleServiceThatQuitsTakesItsFigure_data()
{
    QTest::addColumn<bool>("gnomeFirst"); // GNOME's quits first, else KDE's
    QTest::newRow("GNOME's quits first") << true;
    QTest::newRow("KDE's quits first") << false;
}

void GateTest::idleServiceThatQuitsTakesItsFigure()
{
    QFETCH(bool, gnomeFirst);
    const QString mutter = "org.gnome.Mutter.IdleMonitor", kde = "org.freedesktop.ScreenSaver";
    test::PrivateBus services(QString("idle-quits-%1").arg(gnomeFirst));
    QVERIFY2(services.start(), "no dbus-daemon");
    const QString clientName = QString("idle-quits-client-%1").arg(gnomeFirst);
    const auto done = qScopeGuard([&] { QDBusConnection::disconnectFromBus(clientName); });
    const QDBusConnection client = QDBusConnection::connectToBus(services.address(), clientName);
    BusIdle idle(client);
    // Each asked once as it comes; KDE's first, so that both have answered once GNOME's is read.
    services.serve(kde, "/org/freedesktop/ScreenSaver", kde)
        .method("GetSessionIdleTime", [](const QDBusMessage &) { return QVariant::fromValue(uint(5000)); });
    QTRY_COMPARE_WITH_TIMEOUT(idle.idleMs(), qint64(5000), 5000);
    services.serve(mutter, "/org/gnome/Mutter/IdleMonitor/Core", mutter)
        .method("GetIdletime", [](const QDBusMessage &) { return QVariant::fromValue(quint64(65000)); });
    QTRY_COMPARE_WITH_TIMEOUT(idle.idleMs(), qint64(65000), 5000);

    const QString quits = gnomeFirst ? mutter : kde;
    const QString stays = gnomeFirst ? kde : mutter;
    services.leave(quits);
    // The bus tells of the name's end before it answers a later question on the same connection: once
    // that answer is here, the end has been told to the watch too.
    QVERIFY(!QDBusConnection(client).interface()->isServiceRegistered(quits).value());
    QCoreApplication::sendPostedEvents();
    QTRY_COMPARE_WITH_TIMEOUT(idle.idleMs(), qint64(gnomeFirst ? 5000 : 65000), 5000);
    QVERIFY(idle.source().startsWith(stays + "."));
    services.leave(stays);
    QTRY_COMPARE_WITH_TIMEOUT(idle.idleMs(), qint64(-1), 5000);
    QCOMPARE(idle.source(), QString());
}

// Each source on the bus, played on a private bus: heard once its service is there, asked again for
// what it does not announce, and saying nothing more once its service has left the bus (crashed,
// killed), whatever it said last.
void GateTest::busSourcesFollowTheirService_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("askedAgain"); // what it says changes with no word on the bus
    QTest::newRow("a screen saver") << "saver" << true;
    QTest::newRow("KDE's power management") << "kde" << true;
    QTest::newRow("Xfce's power manager") << "xfce" << true;
    QTest::newRow("GNOME's session manager") << "gnome" << true;
    QTest::newRow("MATE's session manager") << "mate" << true;
    QTest::newRow("GNOME's idle monitor") << "idle" << false;
    QTest::newRow("logind's lock") << "login" << false;
}

void GateTest::busSourcesFollowTheirService()
{
    QFETCH(QString, kind);
    QFETCH(bool, askedAgain);
    test::PrivateBus services("follow-services-" + kind);
    QVERIFY2(services.start(), "no dbus-daemon");
    const auto says = std::make_shared<std::atomic<bool>>(true);
    const auto answer = [says](const QDBusMessage &) { return says->load(); };
    const QString clientName = "follow-client-" + kind;
    std::unique_ptr<QObject> source;
    const auto done = qScopeGuard([&] {
        source.reset();
        QDBusConnection::disconnectFromBus(clientName);
    });
    const QDBusConnection client = QDBusConnection::connectToBus(services.address(), clientName);
    std::function<bool()> told;
    std::function<void()> refresh;
    if (kind == "saver") {
        services.serve("org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", "org.xfce.ScreenSaver")
            .method("GetActive", answer);
        auto *savers = new ScreenSaverBus(client);
        source.reset(savers);
        told = [savers] { return savers->active(); };
        refresh = [savers] { savers->refresh(); };
    } else if (kind == "idle") {
        services
            .serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                   "org.gnome.Mutter.IdleMonitor")
            .method("GetIdletime", [](const QDBusMessage &) { return QVariant::fromValue(quint64(65000)); });
        auto *idle = new BusIdle(client);
        source.reset(idle);
        told = [idle] { return idle->idleMs() >= 0; };
        refresh = [idle] { idle->refresh(); };
    } else if (kind == "login") {
        services.serve("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager")
            .method("GetSessionByPID", [](const QDBusMessage &) {
                return QVariant::fromValue(QDBusObjectPath("/org/freedesktop/login1/session/test"));
            });
        services
            .serve("org.freedesktop.login1", "/org/freedesktop/login1/session/test",
                   "org.freedesktop.login1.Session")
            .property("org.freedesktop.login1.Session", "LockedHint", true);
        auto *login = new LoginSession(client);
        source.reset(login);
        told = [login] { return login->locked(); };
        refresh = [login] { login->refresh(); };
    } else {
        const QString pm = "org.freedesktop.PowerManagement.Inhibit";
        const QString service = kind == "kde"     ? pm
                                : kind == "xfce"  ? QString("org.freedesktop.PowerManagement")
                                : kind == "gnome" ? QString("org.gnome.SessionManager")
                                                  : QString("org.mate.SessionManager");
        if (kind == "kde" || kind == "xfce")
            services.serve(service, "/org/freedesktop/PowerManagement/Inhibit", pm)
                .method("HasInhibit", answer);
        else
            services.serve(service, "/" + QString(service).replace('.', '/'), service)
                .method("IsInhibited", [says](const QDBusMessage &call) {
                    return says->load() && call.arguments().value(0).toUInt() == 8;
                });
        auto *inhibitors = new InhibitorBus(client);
        source.reset(inhibitors);
        told = [inhibitors] { return inhibitors->held(); };
        refresh = [inhibitors] { inhibitors->refresh(); };
    }
    QTRY_VERIFY_WITH_TIMEOUT(told(), 5000);
    if (askedAgain) {
        *says = false;
        QTRY_VERIFY_WITH_TIMEOUT((refresh(), !told()), 5000);
        *says = true;
        QTRY_VERIFY_WITH_TIMEOUT((refresh(), told()), 5000);
    }
    services.drop();
    QTRY_VERIFY_WITH_TIMEOUT((refresh(), !told()), 5000);
}

// Each desktop's screen saver alone on a bus, at its own path and interface: one already active when
// the program starts is heard from its first answer, before anything asks again; its end and its next
// start are heard from its signals alone.
void GateTest::screenSaverHeardUnderItsName_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::newRow("freedesktop (KDE, Xfce)") << "org.freedesktop.ScreenSaver"
                                             << "/org/freedesktop/ScreenSaver";
    QTest::newRow("GNOME") << "org.gnome.ScreenSaver"
                           << "/org/gnome/ScreenSaver";
    QTest::newRow("Xfce") << "org.xfce.ScreenSaver"
                          << "/org/xfce/ScreenSaver";
    QTest::newRow("Cinnamon") << "org.cinnamon.ScreenSaver"
                              << "/org/cinnamon/ScreenSaver";
    QTest::newRow("MATE") << "org.mate.ScreenSaver"
                          << "/org/mate/ScreenSaver";
}

void GateTest::screenSaverHeardUnderItsName()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QVERIFY(ScreenSaverBus::services().contains(service));
    test::PrivateBus services("saver-name-" + service);
    QVERIFY2(services.start(), "no dbus-daemon");
    const auto active = std::make_shared<std::atomic<bool>>(true);
    test::FakeObject &saver = services.serve(service, path, service);
    saver.method("GetActive", [active](const QDBusMessage &) { return active->load(); });
    const QString clientName = "saver-name-client-" + service;
    {
        ScreenSaverBus savers(QDBusConnection::connectToBus(services.address(), clientName));
        QSignalSpy started(&savers, &ScreenSaverBus::started);
        QTRY_VERIFY_WITH_TIMEOUT(savers.active(), 5000);
        QCOMPARE(savers.present(), QStringList{service});
        QCOMPARE(started.size(), 1);
        *active = false;
        saver.signal("ActiveChanged", {false});
        QTRY_VERIFY_WITH_TIMEOUT(!savers.active(), 5000);
        *active = true;
        saver.signal("ActiveChanged", {true});
        QTRY_VERIFY_WITH_TIMEOUT(savers.active(), 5000);
        QCOMPARE(started.size(), 2);
    }
    QDBusConnection::disconnectFromBus(clientName);
}

// A saver that says it started while an answer of its from before is still on its way: the later
// word holds, and the older answer neither turns it off again nor, with the next, starts it twice.
// (A service that answers on a thread of its own can send them in that order.)
void GateTest::saversSignalOvertakesAnAnswer()
{
    const QString service = "org.gnome.ScreenSaver";
    test::PrivateBus services("saver-overtaken");
    QVERIFY2(services.start(), "no dbus-daemon");
    const auto active = std::make_shared<std::atomic<bool>>(false);
    const auto asked = std::make_shared<std::atomic<int>>(0);
    const auto answer = std::make_shared<QSemaphore>();
    // The service's thread is let go whatever happens, or the bus's end would wait for it.
    const auto letGo = qScopeGuard([answer] { answer->release(100); });
    test::FakeObject &saver = services.serve(service, "/org/gnome/ScreenSaver", service);
    saver.method("GetActive", [active, asked, answer](const QDBusMessage &) {
        // What it is when asked, told once the test lets it.
        const bool was = active->load();
        ++*asked;
        answer->acquire();
        return was;
    });
    const QString clientName = "saver-overtaken-client";
    {
        ScreenSaverBus savers(QDBusConnection::connectToBus(services.address(), clientName));
        QSignalSpy started(&savers, &ScreenSaverBus::started);
        QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 1, 5000);
        *active = true;
        saver.signal("ActiveChanged", {true});
        QTRY_VERIFY_WITH_TIMEOUT(savers.active(), 5000);
        // Asked again while the first question is out: that one goes once the first is answered.
        savers.refresh();
        answer->release();
        QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 2, 5000);
        QVERIFY(savers.active());
        QCOMPARE(started.size(), 1);
    }
    QDBusConnection::disconnectFromBus(clientName);
}

// Each desktop's holder of inhibitors alone on a bus, under the name it owns there: one held before
// the program starts is heard from the first answer, before anything asks again; let go and taken
// again, it is heard from its signals alone (Xfce's power manager sends HasInhibitChanged too).
void GateTest::inhibitorHeardUnderItsName_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    const QString pm = "org.freedesktop.PowerManagement.Inhibit";
    const QString pmPath = "/org/freedesktop/PowerManagement/Inhibit";
    QTest::newRow("GNOME's session manager") << "org.gnome.SessionManager"
                                             << "/org/gnome/SessionManager"
                                             << "org.gnome.SessionManager";
    QTest::newRow("MATE's session manager") << "org.mate.SessionManager"
                                            << "/org/mate/SessionManager"
                                            << "org.mate.SessionManager";
    QTest::newRow("KDE's power management") << pm << pmPath << pm;
    QTest::newRow("Xfce's power manager") << "org.freedesktop.PowerManagement" << pmPath << pm;
}

void GateTest::inhibitorHeardUnderItsName()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QVERIFY(InhibitorBus::services().contains(service));
    const bool sessionManager = interface.endsWith("SessionManager");
    test::PrivateBus services("inhibitor-name-" + service);
    QVERIFY2(services.start(), "no dbus-daemon");
    const auto held = std::make_shared<std::atomic<bool>>(true);
    test::FakeObject &holder = services.serve(service, path, interface);
    if (sessionManager)
        holder.method("IsInhibited", [held](const QDBusMessage &call) {
            // Logging out and suspending are inhibited too; only idleness counts.
            const uint flags = call.arguments().value(0).toUInt();
            return flags == 8 ? held->load() : flags == 1 || flags == 4;
        });
    else
        holder.method("HasInhibit", [held](const QDBusMessage &) { return held->load(); });
    const auto say = [&](bool on) {
        *held = on;
        if (sessionManager)
            holder.signal(on ? "InhibitorAdded" : "InhibitorRemoved",
                          {QVariant::fromValue(QDBusObjectPath(path + "/Inhibitor7"))});
        else
            holder.signal("HasInhibitChanged", {on});
    };
    const QString clientName = "inhibitor-name-client-" + service;
    {
        InhibitorBus inhibitors(QDBusConnection::connectToBus(services.address(), clientName));
        QTRY_VERIFY_WITH_TIMEOUT(inhibitors.held(), 5000);
        QCOMPARE(inhibitors.present(), QStringList{service});
        say(false);
        QTRY_VERIFY_WITH_TIMEOUT(!inhibitors.held(), 5000);
        say(true);
        QTRY_VERIFY_WITH_TIMEOUT(inhibitors.held(), 5000);
    }
    QDBusConnection::disconnectFromBus(clientName);
}

// "Kept awake" in --status names only the holders of inhibitors that answered: one that owns its
// name but refuses the question, or answers something other than yes or no, is not heard, nor does
// it hold anything; once it answers, it is heard.
void GateTest::inhibitorThatFailsToAnswerIsNotHeard_data()
{
    QTest::addColumn<QString>("answering");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QVariant>("failure");
    const QString pm = "org.freedesktop.PowerManagement.Inhibit";
    const QString xfce = "org.freedesktop.PowerManagement";
    const QVariant refused = QVariant::fromValue(QDBusError(QDBusError::AccessDenied, "not for this caller"));
    QTest::newRow("a session manager refuses") << pm << "org.gnome.SessionManager" << refused;
    QTest::newRow("a power manager refuses") << "org.mate.SessionManager" << xfce << refused;
    QTest::newRow("a session manager answers a word") << xfce << "org.mate.SessionManager" << QVariant("yes");
    QTest::newRow("a power manager answers a number")
        << "org.gnome.SessionManager" << pm << QVariant::fromValue(uint(1));
}

void GateTest::inhibitorThatFailsToAnswerIsNotHeard()
{
    QFETCH(QString, answering);
    QFETCH(QString, failing);
    QFETCH(QVariant, failure);
    test::PrivateBus services("inhibitor-fails-" + failing);
    QVERIFY2(services.start(), "no dbus-daemon");
    // Each counts the questions it hears.
    const auto serve = [&](const QString &service, std::function<QVariant()> answer) {
        const auto asked = std::make_shared<std::atomic<int>>(0);
        const bool sessionManager = service.endsWith("SessionManager");
        const QString pm = "org.freedesktop.PowerManagement.Inhibit";
        services
            .serve(service,
                   sessionManager ? "/" + QString(service).replace('.', '/')
                                  : QString("/org/freedesktop/PowerManagement/Inhibit"),
                   sessionManager ? service : pm)
            .method(sessionManager ? "IsInhibited" : "HasInhibit", [asked, answer](const QDBusMessage &) {
                ++*asked;
                return answer();
            });
        return asked;
    };
    const auto answeringAsked = serve(answering, [] { return QVariant(false); });
    const auto answers = std::make_shared<std::atomic<bool>>(false);
    const auto failingAsked =
        serve(failing, [answers, failure] { return answers->load() ? QVariant(true) : failure; });
    const QString clientName = "inhibitor-fails-client-" + failing;
    {
        InhibitorBus inhibitors(QDBusConnection::connectToBus(services.address(), clientName));
        // Each is asked again only once its last answer is in: at the second question the first
        // answers have been heard.
        QTRY_VERIFY_WITH_TIMEOUT((inhibitors.refresh(), *answeringAsked >= 2 && *failingAsked >= 2), 5000);
        QCOMPARE(inhibitors.present().join(", "), answering);
        QVERIFY(!inhibitors.held());
        *answers = true;
        QTRY_VERIFY_WITH_TIMEOUT((inhibitors.refresh(), inhibitors.held()), 5000);
        QStringList both;
        for (const QString &service : InhibitorBus::services())
            if (service == answering || service == failing)
                both << service;
        QCOMPARE(inhibitors.present().join(", "), both.join(", "));
    }
    QDBusConnection::disconnectFromBus(clientName);
}

// Every desktop's service the program asks is installed on this bus, none runs, and each is asked
// as the program asks, as when a service quits while a question is on its way: the bus starts none
// (another desktop's screen saver would blank and lock the screen), though it would start one for
// a caller that let it.
void GateTest::questionsStartNoService()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir().mkpath(dir.filePath("services")));
    const QString startedFile = dir.filePath("started");
    const QString starter = "org.example.Starter";
    const QStringList names = InhibitorBus::services() + ScreenSaverBus::services() +
                              QStringList{"org.gnome.Mutter.IdleMonitor", "org.freedesktop.login1"};
    for (const QString &name : names + QStringList{starter})
        test::writeFile(dir.filePath("services/" + name + ".service"),
                        QString("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"echo %1 >> %2; exit 1\"\n")
                            .arg(name, startedFile)
                            .toUtf8());
    const auto started = [&] {
        return QString::fromUtf8(test::readFile(startedFile)).split('\n', Qt::SkipEmptyParts);
    };
    test::PrivateBus installed("installed-services");
    QVERIFY2(installed.start(dir.filePath("services")), "no dbus-daemon");
    const QString clientName = "installed-services-client";
    const auto done = qScopeGuard([&] { QDBusConnection::disconnectFromBus(clientName); });
    QDBusConnection client = QDBusConnection::connectToBus(installed.address(), clientName);
    QVERIFY(client.isConnected());

    QList<QDBusPendingCall> questions;
    for (const QString &name : names)
        questions << client.asyncCall(busQuestion(name, "/" + QString(name).replace('.', '/'), name, "Ask"));
    // The bus answers each question itself, after any service it started has run.
    for (QDBusPendingCall &question : questions)
        QVERIFY(QTest::qWaitFor([&] { return question.isFinished(); }, 60000));
    QCOMPARE(started().join(", "), QString());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QVERIFY2(questions[i].isError(), qPrintable(names[i]));
        // The bus's word for a name it may not start, not that it failed to start one.
        QCOMPARE(questions[i].error().name(), QString("org.freedesktop.DBus.Error.NameHasNoOwner"));
        QVERIFY2(!client.interface()->isServiceRegistered(names[i]), qPrintable(names[i]));
    }

    // A question that lets the bus start its service does.
    QDBusPendingCall plain =
        client.asyncCall(QDBusMessage::createMethodCall(starter, "/org/example/Starter", starter, "Ask"));
    QVERIFY(QTest::qWaitFor([&] { return plain.isFinished(); }, 60000));
    QCOMPARE(started().join(", "), starter);
}

// Started without a session bus's address, the watch takes the bus the login keeps in the runtime
// folder, when it is a bus of this user's; else none at all, rather than one the bus library would
// launch. The folder's name holds characters a bus address must escape.
void GateTest::sessionBusFromTheRuntimeFolder_data()
{
    QTest::addColumn<QString>("bus"); // what lies at $XDG_RUNTIME_DIR/bus
    QTest::addColumn<bool>("heard");
    QTest::newRow("the user's own bus") << "own" << true;
    QTest::newRow("another user's bus") << "other" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("nothing") << "none" << false;
    QTest::newRow("no runtime folder, a bus in the working folder") << "unset" << false;
}

void GateTest::sessionBusFromTheRuntimeFolder()
{
    QFETCH(QString, bus);
    QFETCH(bool, heard);
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtimeWas = qgetenv("XDG_RUNTIME_DIR");
    const QString workingWas = QDir::currentPath();
    const QString clientName = "runtime-bus-client-" + bus;
    const auto restore = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(clientName);
        QDir::setCurrent(workingWas);
        qputenv("XDG_RUNTIME_DIR", runtimeWas);
        if (address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    });
    QTemporaryDir top;
    const QString runtime = top.filePath("run time,=%;");
    QVERIFY(QDir().mkdir(runtime));
    const QString socket = QDir(runtime).filePath("bus");
    test::PrivateBus login("runtime-bus-" + bus);
    if (bus == "file") {
        test::writeFile(socket, "");
    } else if (bus != "none") {
        QVERIFY2(login.start(QString(), socket), "no dbus-daemon");
        const QString saver = "org.gnome.ScreenSaver";
        login.serve(saver, "/org/gnome/ScreenSaver", saver).method("GetActive", [](const QDBusMessage &) {
            return true;
        });
    }
    if (bus == "other" && ::chown(QFile::encodeName(socket).constData(), 65534, 65534) != 0)
        QSKIP("another user's socket needs root to make");
    if (bus == "unset") {
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(QDir::setCurrent(runtime));
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    DesktopWatch::noBusAutolaunch();
    const QString chosen = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!heard) {
        QCOMPARE(chosen, QString("disabled:"));
        return;
    }
    ScreenSaverBus savers(QDBusConnection::connectToBus(chosen, clientName));
    QTRY_VERIFY2_WITH_TIMEOUT(savers.active(), qPrintable("no screen saver heard at " + chosen), 5000);
    QCOMPARE(savers.present(), QStringList{"org.gnome.ScreenSaver"});
}

// logind's session announces many properties (IdleHint as the desktop goes idle, Active at a switch
// of seats or terminals): only LockedHint locks or unlocks. BlockInhibited, never announced, is asked.
void GateTest::loginSessionOnlyItsLockIsALock()
{
    test::PrivateBus system("login-properties");
    QVERIFY2(system.start(), "no dbus-daemon");
    const QString sessionPath = "/org/freedesktop/login1/session/_32";
    const QString sessionInterface = "org.freedesktop.login1.Session";
    test::FakeObject &manager =
        system.serve("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager");
    manager.method("GetSessionByPID", [sessionPath](const QDBusMessage &) {
        return QVariant::fromValue(QDBusObjectPath(sessionPath));
    });
    manager.property("org.freedesktop.login1.Manager", "BlockInhibited", QString("handle-lid-switch:sleep"));
    test::FakeObject &session = system.serve("org.freedesktop.login1", sessionPath, sessionInterface);
    for (const auto &[name, value] :
         QList<QPair<QString, QVariant>>{{"LockedHint", true},
                                         {"IdleHint", false},
                                         {"IdleSinceHint", QVariant::fromValue(quint64(0))},
                                         {"IdleSinceHintMonotonic", QVariant::fromValue(quint64(0))},
                                         {"Active", true},
                                         {"State", QString("active")}})
        session.property(sessionInterface, name, value);

    const QString clientName = "login-properties-client";
    const auto done = qScopeGuard([&] { QDBusConnection::disconnectFromBus(clientName); });
    const QDBusConnection client = QDBusConnection::connectToBus(system.address(), clientName);
    LoginSession login(client);
    QSignalSpy locks(&login, &LoginSession::lockStarted);
    QTRY_VERIFY_WITH_TIMEOUT(login.locked(), 5000);
    QCOMPARE(locks.size(), 1);

    // Heard here after the program's own watch has handled what came before on the same connection.
    HeardProperties heard;
    QVERIFY(QDBusConnection(client).connect("org.freedesktop.login1", sessionPath,
                                            "org.freedesktop.DBus.Properties", "PropertiesChanged", &heard,
                                            SLOT(changed(QString, QVariantMap, QStringList))));
    session.changeProperties(sessionInterface,
                             {{"IdleHint", true},
                              {"IdleSinceHint", QVariant::fromValue(clockUs(CLOCK_REALTIME))},
                              {"IdleSinceHintMonotonic", QVariant::fromValue(clockUs(CLOCK_MONOTONIC))}});
    session.changeProperties(sessionInterface, {{"Active", false}});
    session.changeProperties(sessionInterface, {{"State", QString("online")}});
    QTRY_VERIFY_WITH_TIMEOUT(heard.names.contains("State"), 5000);
    QVERIFY(login.locked());
    QCOMPARE(locks.size(), 1);
    // The idle hint is read, though it says nothing of the lock.
    QTRY_VERIFY_WITH_TIMEOUT((login.refresh(), login.idleMs() >= 0), 5000);

    session.changeProperties(sessionInterface, {{"LockedHint", false}});
    QTRY_VERIFY_WITH_TIMEOUT(!login.locked(), 5000);
    session.changeProperties(sessionInterface, {{"LockedHint", true}});
    QTRY_VERIFY_WITH_TIMEOUT(login.locked(), 5000);
    QCOMPARE(locks.size(), 2);

    QVERIFY(!login.idleBlocked());
    manager.property("org.freedesktop.login1.Manager", "BlockInhibited",
                     QString("handle-lid-switch:idle:sleep"));
    QTRY_VERIFY_WITH_TIMEOUT((login.refresh(), login.idleBlocked()), 5000);
    manager.property("org.freedesktop.login1.Manager", "BlockInhibited", QString("sleep"));
    QTRY_VERIFY_WITH_TIMEOUT((login.refresh(), !login.idleBlocked()), 5000);
}

// logind tells since when the session is idle on two clocks, the wall clock's (IdleSinceHint) and
// the one counting from the machine's start (IdleSinceHintMonotonic), as the real one does: the idle
// time is read on the second, which no change of the wall clock moves. It is asked again at each
// question, as the hint changes with nothing announced that the watch listens to: each change is read.
void GateTest::loginIdleTime_data()
{
    QTest::addColumn<QList<int>>("idleFor"); // seconds idle at each step in turn; -1: not idle
    QTest::newRow("idle for a minute, back, idle again") << QList<int>{60, -1, 5};
    QTest::newRow("not idle, idle, back") << QList<int>{-1, 60, -1};
}

void GateTest::loginIdleTime()
{
    QFETCH(QList<int>, idleFor);
    test::PrivateBus system("login-idle");
    QVERIFY2(system.start(), "no dbus-daemon");
    const QString sessionPath = "/org/freedesktop/login1/session/_32";
    const QString sessionInterface = "org.freedesktop.login1.Session";
    system.serve("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager")
        .method("GetSessionByPID", [sessionPath](const QDBusMessage &) {
            return QVariant::fromValue(QDBusObjectPath(sessionPath));
        });
    test::FakeObject &session = system.serve("org.freedesktop.login1", sessionPath, sessionInterface);
    session.property(sessionInterface, "LockedHint", false);
    session.property(sessionInterface, "Active", true);
    const auto hint = [&](int seconds) {
        // That long ago, or half the machine's time up if that is shorter.
        const quint64 agoUs =
            std::min<quint64>(quint64(std::max(seconds, 0)) * 1'000'000, clockUs(CLOCK_MONOTONIC) / 2);
        const quint64 sinceUs = clockUs(CLOCK_MONOTONIC) - agoUs;
        session.changeProperties(sessionInterface,
                                 {{"IdleHint", seconds >= 0},
                                  {"IdleSinceHint", QVariant::fromValue(clockUs(CLOCK_REALTIME) - agoUs)},
                                  {"IdleSinceHintMonotonic", QVariant::fromValue(sinceUs)}});
        return sinceUs;
    };

    const QString clientName = "login-idle-client";
    const auto done = qScopeGuard([&] { QDBusConnection::disconnectFromBus(clientName); });
    LoginSession login(QDBusConnection::connectToBus(system.address(), clientName));
    for (const int seconds : idleFor) {
        const quint64 sinceUs = hint(seconds);
        qint64 read = -1, least = 0, most = 0;
        // Idle from `sinceUs` to a moment between the clock's two readings around the answer.
        const bool seen = QTest::qWaitFor(
            [&] {
                login.refresh();
                const quint64 before = clockUs(CLOCK_MONOTONIC);
                read = login.idleMs();
                const quint64 after = clockUs(CLOCK_MONOTONIC);
                least = seconds >= 0 ? qint64((before - sinceUs) / 1000) : 0;
                most = seconds >= 0 ? qint64((after - sinceUs) / 1000) : 0;
                return read >= least && read <= most;
            },
            5000);
        QVERIFY2(seen, qPrintable(QString("%1: read as %2 ms, not %3 to %4 ms")
                                      .arg(seconds >= 0 ? QString("idle %1 s").arg(seconds) : "not idle")
                                      .arg(read)
                                      .arg(least)
                                      .arg(most)));
    }
}

// The idle time, which no desktop announces, follows what each service answers from question to
// question: "stop when idle" works on and on, not only until the first answer.
void GateTest::idleFollowsEachQuestion_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("wide"); // a 64-bit answer
    QTest::newRow("GNOME") << "org.gnome.Mutter.IdleMonitor"
                           << "/org/gnome/Mutter/IdleMonitor/Core"
                           << "GetIdletime" << true;
    QTest::newRow("KDE") << "org.freedesktop.ScreenSaver"
                         << "/org/freedesktop/ScreenSaver"
                         << "GetSessionIdleTime" << false;
}

void GateTest::idleFollowsEachQuestion()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(bool, wide);
    test::PrivateBus services("idle-follows-" + service);
    QVERIFY2(services.start(), "no dbus-daemon");
    const auto ms = std::make_shared<std::atomic<quint32>>(65000);
    services.serve(service, path, service).method(method, [ms, wide](const QDBusMessage &) {
        return wide ? QVariant::fromValue(quint64(ms->load())) : QVariant::fromValue(uint(ms->load()));
    });
    const QString clientName = "idle-follows-client-" + service;
    {
        BusIdle idle(QDBusConnection::connectToBus(services.address(), clientName));
        for (const quint32 now : {65000u, 0u, 1200u, 3600000u}) {
            *ms = now;
            QVERIFY2(QTest::qWaitFor([&] { return idle.refresh(), idle.idleMs() == qint64(now); }, 5000),
                     qPrintable(QString("%1 ms answered, %2 read").arg(now).arg(idle.idleMs())));
        }
    }
    QDBusConnection::disconnectFromBus(clientName);
}

// Where no display answers, the watcher takes idleness from the session bus before logind, and asks
// again at every question; one that comes onto the bus takes over from those after it, and one that
// leaves gives way to the next.
void GateTest::desktopWatchTakesIdleInOrder()
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    test::PrivateBus session("watch-idle-session"), system("watch-idle-system");
    QVERIFY2(session.start() && system.start(), "no dbus-daemon");
    const QString sessionPath = "/org/freedesktop/login1/session/_32";
    system.serve("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager")
        .method("GetSessionByPID", [sessionPath](const QDBusMessage &) {
            return QVariant::fromValue(QDBusObjectPath(sessionPath));
        });
    // logind says idle since the machine started.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 uptimeMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    test::FakeObject &login =
        system.serve("org.freedesktop.login1", sessionPath, "org.freedesktop.login1.Session");
    login.property("org.freedesktop.login1.Session", "LockedHint", false);
    login.property("org.freedesktop.login1.Session", "IdleHint", true);
    login.property("org.freedesktop.login1.Session", "IdleSinceHint",
                   QVariant::fromValue(clockUs(CLOCK_REALTIME) - clockUs(CLOCK_MONOTONIC) + 1));
    login.property("org.freedesktop.login1.Session", "IdleSinceHintMonotonic",
                   QVariant::fromValue(quint64(1)));
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.address().toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().toLocal8Bit());

    DesktopWatch watch;
    const auto reads = [&](qint64 ms) {
        qint64 got = -1;
        const bool ok = QTest::qWaitFor([&] { return (got = watch.current().idleMs) == ms; }, 5000);
        if (!ok)
            qWarning("idle read as %lld ms, not %lld", got, ms);
        return ok;
    };
    // logind alone, then GNOME's and KDE's services come onto the bus.
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().idleMs >= uptimeMs, 5000);
    const auto mutter = std::make_shared<std::atomic<quint32>>(65000);
    session
        .serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
               "org.gnome.Mutter.IdleMonitor")
        .method("GetIdletime",
                [mutter](const QDBusMessage &) { return QVariant::fromValue(quint64(mutter->load())); });
    session
        .serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver")
        .method("GetSessionIdleTime", [](const QDBusMessage &) { return QVariant::fromValue(uint(5000)); });
    QVERIFY(reads(65000));
    // Just touched: 0 is an answer, not logind's turn.
    *mutter = 0;
    QVERIFY(reads(0));
    *mutter = 1200;
    QVERIFY(reads(1200));
    session.leave("org.gnome.Mutter.IdleMonitor");
    QVERIFY(reads(5000));
    session.leave("org.freedesktop.ScreenSaver");
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().idleMs >= uptimeMs, 5000);
    QVERIFY(watch.sources().idle.startsWith("logind"));
}

QTEST_GUILESS_MAIN(GateTest)
#include "tst_gate.moc"
