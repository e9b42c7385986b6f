// What holds flashing back, the user's pause kept across a restart, and what the title, the menu and
// the tray say about it: decided without a window.
#include "core/Options.h"
#include "core/PauseController.h"
#include "support/TestFiles.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

// Checks what holds flashing back, in two halves. pauseView() gets a set of reasons, the options
// and a moment, and its texts, held flag and next change are compared with a table.
// PauseController is driven through Kept, which saves the options to a temporary folder whenever
// the controller asks, so that a restart can be played by loading that file. Moments are mostly
// passed in; only timedPauseEndsByItself() waits on the real clock. The declaration lets
// FlashVerdict travel in the QVariant cells of a test table.
Q_DECLARE_METATYPE(FlashVerdict)

namespace {

constexpr unsigned kList = unsigned(AppControl::Pause::PictureList);
constexpr unsigned kHelp = unsigned(AppControl::Pause::Help);
constexpr unsigned kUser = unsigned(AppControl::Pause::User);

// Monday 3 June 2024, on the local clock.
QDateTime monday(int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 6, 3), QTime(hour, minute));
}

ActiveHours hours(const QString &times, const QString &days = {})
{
    // A new ActiveHours sets no limit, and an empty argument leaves its half at that: hours({},
    // "Mon") limits the days alone. Hence the separate word "none", which this helper turns into
    // an empty set of days.
    ActiveHours h;
    if (!times.isEmpty())
        h.readHours(times);
    if (days == QLatin1String("none"))
        h.days = 0;
    else if (!days.isEmpty())
        h.readDays(days);
    return h;
}

// Saves the options in `folder` each time the controller keeps its pause, and counts the times.
struct Kept
{
    Options options;
    QString folder;
    int saves = 0;
    // Declared after options, to which it is bound, so that they are built first and destroyed
    // last. The callback keeps the address of this Kept, so the object must stay where it was
    // made.
    PauseController pauses{options, [this] {
                               ++saves;
                               QVERIFY(options.save(folder));
                           }};
    explicit Kept(const QString &in) : folder(in) {}
    Kept(const QString &in, const Options &loaded) : options(loaded), folder(in) {}
    QByteArray file() const { return test::readFile(Options::filePath(folder)); }
};

} // namespace

// The locale is fixed before the first test because the tables hold texts such as "Tue 00:00" as
// literal strings, which another locale could spell otherwise.
class PauseTest : public QObject
{
    Q_OBJECT
private slots:
    // Times as "17:00".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void view_data();
    void view();
    void reasonsComeAndGo_data();
    void reasonsComeAndGo();
    void savedPauseRoundTrip_data();
    void savedPauseRoundTrip();
    void timedPauseEndsByItself();
    void gateHearsTheUsersPause_data();
    void gateHearsTheUsersPause();
};

void PauseTest::view_data()
{
    QTest::addColumn<unsigned>("reasons");
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<ActiveHours>("active");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QDateTime>("nextChange");

    const QString pause = "P&ause Flashing", resume = "&Resume Flashing";
    const ActiveHours always;
    const ActiveHours office = hours("09:00-17:00");
    // A stretch across midnight belongs to the day it starts on: this one runs from Monday 22:00
    // to Tuesday 02:00.
    const ActiveHours night = hours("22:00-02:00", "Mon");
    const ActiveHours weekdays = hours({}, "Mon,Tue,Wed,Thu,Fri");
    const QDateTime tuesday9 = monday(9).addDays(1);

    QTest::newRow("nothing holds it") << 0u << QDateTime() << always << monday(10) << false << "Vantrel"
                                      << pause << "Vantrel" << QDateTime();
    // Open windows set held but leave the title, action and tool tip as they are; those speak only
    // of the user's pause and the hours.
    QTest::newRow("the picture list is open") << kList << QDateTime() << always << monday(10) << true
                                              << "Vantrel" << pause << "Vantrel" << QDateTime();
    QTest::newRow("the list and the help") << (kList | kHelp) << QDateTime() << always << monday(10) << true
                                           << "Vantrel" << pause << "Vantrel" << QDateTime();
    QTest::newRow("the user's, until resumed")
        << kUser << QDateTime() << always << monday(10) << true << "Vantrel (paused)" << resume
        << "Vantrel: flashing paused" << QDateTime();
    QTest::newRow("the user's, until later today")
        << kUser << monday(17) << always << monday(10) << true << "Vantrel (paused until 17:00)" << resume
        << "Vantrel: flashing paused until 17:00" << monday(17);
    // An end on another day is written with its weekday, since 00:00 alone would not say which
    // midnight is meant.
    QTest::newRow("the user's, until tomorrow")
        << (kUser | kList) << monday(0).addDays(1) << always << monday(10) << true
        << "Vantrel (paused until Tue 00:00)" << resume << "Vantrel: flashing paused until Tue 00:00"
        << monday(0).addDays(1);
    // At 18:00 the office hours are over too, yet the texts and the next change follow the pause,
    // 20:00, and not the hours, Tuesday 09:00.
    QTest::newRow("the user's says more than the hours")
        << kUser << monday(20) << office << monday(18) << true << "Vantrel (paused until 20:00)" << resume
        << "Vantrel: flashing paused until 20:00" << monday(20);
    // Being outside the hours does not count as held: it shows in the waiting text here and as the
    // OutsideHours verdict in the gate's test.
    QTest::newRow("before the hours start")
        << 0u << QDateTime() << office << monday(8) << false << "Vantrel (waiting until 09:00)" << pause
        << "Vantrel: waiting until 09:00" << monday(9);
    // The start belongs to the hours and the end does not: 09:00 is inside, while 17:00, two rows
    // down, is already waiting.
    QTest::newRow("the hours have started")
        << 0u << QDateTime() << office << monday(9) << false << "Vantrel" << pause << "Vantrel" << monday(17);
    QTest::newRow("within the hours, a window open") << kHelp << QDateTime() << office << monday(16, 59)
                                                     << true << "Vantrel" << pause << "Vantrel" << monday(17);
    QTest::newRow("the hours have ended")
        << 0u << QDateTime() << office << monday(17) << false << "Vantrel (waiting until Tue 09:00)" << pause
        << "Vantrel: waiting until Tue 09:00" << tuesday9;
    QTest::newRow("hours across midnight, before it")
        << 0u << QDateTime() << night << monday(23) << false << "Vantrel" << pause << "Vantrel"
        << monday(2).addDays(1);
    QTest::newRow("hours across midnight, after it")
        << 0u << QDateTime() << night << monday(1).addDays(1) << false << "Vantrel" << pause << "Vantrel"
        << monday(2).addDays(1);
    // Tuesday 23:00 fits the times but not the days, so the wait runs to the following Monday at
    // 22:00, a week after monday(22).
    QTest::newRow("hours across midnight, on a day not chosen")
        << 0u << QDateTime() << night << monday(23).addDays(1) << false << "Vantrel (waiting until Mon 22:00)"
        << pause << "Vantrel: waiting until Mon 22:00" << monday(22).addDays(7);
    // Chosen days that follow each other make one stretch when no times are set: the next change
    // is Saturday 00:00, five days after monday(0).
    QTest::newRow("weekdays, on Friday") << 0u << QDateTime() << weekdays << monday(10).addDays(4) << false
                                         << "Vantrel" << pause << "Vantrel" << monday(0).addDays(5);
    QTest::newRow("weekdays, on Saturday") << 0u << QDateTime() << weekdays << monday(10).addDays(5) << false
                                           << "Vantrel (waiting until Mon 00:00)" << pause
                                           << "Vantrel: waiting until Mon 00:00" << monday(0).addDays(7);
    // With no day chosen the hours never start, so there is no time to name and nextChange stays
    // invalid.
    QTest::newRow("no day chosen") << 0u << QDateTime() << hours("09:00-17:00", "none") << monday(10) << false
                                   << "Vantrel (waiting)" << pause << "Vantrel: waiting" << QDateTime();
}

void PauseTest::view()
{
    QFETCH(unsigned, reasons);
    QFETCH(QDateTime, until);
    QFETCH(ActiveHours, active);
    QFETCH(QDateTime, now);
    Options options;
    options.paused = reasons & kUser;
    options.pausedUntil = until;
    options.activeHours = active;
    const PauseView v = pauseView(reasons, options, now);
    QTEST(v.held, "held");
    QCOMPARE(v.userPaused, bool(reasons & kUser));
    QTEST(v.title(), "title");
    QTEST(v.action(), "action");
    QTEST(v.toolTip(), "toolTip");
    QTEST(v.nextChange, "nextChange");
    // The hours start or end at the change, and not a second before it.
    if (v.nextChange.isValid() && !v.userPaused) {
        // Here state is empty within the hours and filled outside them. For office hours seen at
        // 08:00 the change is 09:00: at 08:59:59 it still waits, at 09:00 it does not. A user's
        // pause is left out, as its next change is the pause's own end.
        const bool waiting = !v.state.isEmpty();
        QCOMPARE(!pauseView(reasons, options, v.nextChange.addSecs(-1)).state.isEmpty(), waiting);
        QCOMPARE(!pauseView(reasons, options, v.nextChange).state.isEmpty(), !waiting);
    }
}

// Steps: +list -list +help -help, "user" toggles the user's pause; after each, whether flashing is held
// and whether the user's pause is on.
void PauseTest::reasonsComeAndGo_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("user");
    QTest::newRow("a window opens and closes") << QStringList{"+list", "-list"} << "10"
                                               << "00";
    QTest::newRow("two windows, closed in either order")
        << QStringList{"+list", "+help", "-list", "-help"} << "1110"
        << "0000";
    QTest::newRow("the user's pause outlasts the windows")
        << QStringList{"user", "+list", "-list", "+help", "-help"} << "11111"
        << "11111";
    // The two toggles cancel out while the list still holds flashing, so held falls only at the
    // last step, and the user's pause is on after the second step alone.
    QTest::newRow("resumed while a window is open") << QStringList{"+list", "user", "user", "-list"} << "1110"
                                                    << "0100";
    QTest::newRow("a window closed twice") << QStringList{"+help", "-help", "-help"} << "100"
                                           << "000";
}

void PauseTest::reasonsComeAndGo()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, held);
    QFETCH(QString, user);
    QTemporaryDir dir;
    Kept k(dir.path());
    QSignalSpy changed(&k.pauses, &PauseController::changed);
    QString sawHeld, sawUser;
    for (const QString &step : steps) {
        const auto reason = step.mid(1) == "list" ? AppControl::Pause::PictureList : AppControl::Pause::Help;
        if (step == "user")
            k.pauses.toggleUserPause();
        else if (step.startsWith('+'))
            k.pauses.pause(reason);
        else
            k.pauses.resume(reason);
        sawHeld += k.pauses.held() ? '1' : '0';
        sawUser += k.pauses.userPaused() ? '1' : '0';
    }
    QCOMPARE(sawHeld, held);
    QCOMPARE(sawUser, user);
    // One signal a step, even for closing a window that is already closed. Only the toggles of the
    // user's pause lead to a save; the windows cause none.
    QCOMPARE(changed.size(), steps.size());
    QCOMPARE(k.saves, int(steps.count("user")));
}

// The user's pause as one run leaves it in the options file and the next start finds it.
void PauseTest::savedPauseRoundTrip_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<qint64>("forSecs");        // 0: until resumed
    QTest::addColumn<qint64>("restartedAfter"); // seconds
    QTest::addColumn<bool>("pausedAgain");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::newRow("not paused") << false << qint64(0) << qint64(60) << false << QByteArray("#Paused False\n");
    QTest::newRow("until resumed, a day later")
        << true << qint64(0) << qint64(86400) << true << QByteArray("#Paused True\n");
    // Only the start of the line is compared, because the end of the pause depends on when the
    // test runs.
    QTest::newRow("an hour's pause, restarted within it")
        << true << qint64(3600) << qint64(60) << true << QByteArray("#Paused 20");
    QTest::newRow("an hour's pause, restarted after it")
        << true << qint64(3600) << qint64(3601) << false << QByteArray("#Paused False\n");
}

void PauseTest::savedPauseRoundTrip()
{
    QFETCH(bool, paused);
    QFETCH(qint64, forSecs);
    QFETCH(qint64, restartedAfter);
    QTemporaryDir dir;
    const QDateTime start = QDateTime::currentDateTime();
    const QDateTime until = forSecs ? start.addSecs(forSecs) : QDateTime();
    {
        // The block ends the first run before the next one loads, so the file alone carries the
        // pause across.
        Kept first(dir.path());
        QVERIFY(first.options.save(dir.path()));
        if (paused)
            first.pauses.pauseUntil(until);
        QCOMPARE(first.pauses.userPaused(), paused);
    }
    Kept next(dir.path(), Options::load(dir.path()));
    // Loading keeps the pause as written, even one whose end has passed by the restart; restore()
    // is what judges it.
    QCOMPARE(next.options.paused, paused);
    QCOMPARE(next.options.pausedUntil.toSecsSinceEpoch(), until.isValid() ? until.toSecsSinceEpoch() : 0);
    // The moment of the restart is passed in, so a day can go by without waiting: 3601 seconds on,
    // a pause of 3600 is over.
    next.pauses.restore(start.addSecs(restartedAfter));
    QTEST(next.pauses.userPaused(), "pausedAgain");
    QCOMPARE(next.pauses.held(), next.pauses.userPaused());
    QCOMPARE(next.options.paused, next.pauses.userPaused());
    // A pause that had ended leaves the file; one that holds is not written again.
    QCOMPARE(next.saves, paused && !next.pauses.userPaused() ? 1 : 0);
    QFETCH(QByteArray, fileAfter);
    QVERIFY2(next.file().contains(fileAfter), next.file().constData());
}

// A timed pause ends at its time without anyone asking, and leaves the file; one whose time is already
// past ends at once.
void PauseTest::timedPauseEndsByItself()
{
    QTemporaryDir dir;
    Kept k(dir.path());
    QSignalSpy changed(&k.pauses, &PauseController::changed);
    k.pauses.pause(AppControl::Pause::Help);
    const QDateTime until = QDateTime::currentDateTime().addMSecs(300);
    k.pauses.pauseUntil(until);
    QVERIFY(k.pauses.userPaused());
    QCOMPARE(k.pauses.view(QDateTime::currentDateTime()).nextChange, until);
    QVERIFY(k.file().contains("#Paused 20"));
    // The two pauses above have already sent their signals; from here on just the one for the end
    // is to be counted.
    changed.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!k.pauses.userPaused(), 30000);
    // A late end is accepted, an early one is not: Qt's coarse timers may fire a little before
    // their time.
    QVERIFY(QDateTime::currentDateTime() >= until);
    QCOMPARE(changed.size(), 1);
    QVERIFY(k.pauses.held()); // the help window still holds it
    QVERIFY(!k.options.paused);
    QVERIFY(k.file().contains("#Paused False\n"));

    k.pauses.pauseUntil(QDateTime::currentDateTime().addSecs(-1));
    // Checked with no return to the event loop, so pauseUntil() itself has to drop a time already
    // past.
    QVERIFY(!k.pauses.userPaused());
    QVERIFY(!k.options.paused);
    QVERIFY(k.file().contains("#Paused False\n"));
}

void PauseTest::gateHearsTheUsersPause_data()
{
    QTest::addColumn<bool>("userPaused");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("times");
    QTest::addColumn<FlashVerdict>("verdict");
    QTest::newRow("nothing") << false << false << QString() << FlashVerdict::Flash;
    QTest::newRow("paused by the user") << true << false << QString() << FlashVerdict::Paused;
    QTest::newRow("a lock wins over the pause") << true << true << QString() << FlashVerdict::Locked;
    // The test asks at noon, so a single minute after midnight is sure to be outside.
    QTest::newRow("outside the hours") << false << false << "00:00-00:01" << FlashVerdict::OutsideHours;
}

// The windows hold the timer back; the gate hears only the user's pause beside the desktop and the hours.
void PauseTest::gateHearsTheUsersPause()
{
    QFETCH(bool, userPaused);
    QFETCH(bool, locked);
    QFETCH(QString, times);
    QTemporaryDir dir;
    Kept k(dir.path());
    // Set after the controller was made, which works because it reads these options in place and
    // not from a copy.
    k.options.activeHours = hours(times);
    // The list is open in every row, and yet the row with nothing else expects Flash: verdict()
    // leaves open windows out.
    k.pauses.pause(AppControl::Pause::PictureList);
    if (userPaused)
        k.pauses.toggleUserPause();
    DesktopState desktop;
    desktop.sessionLocked = locked;
    QTEST(k.pauses.verdict(desktop, monday(12), {}), "verdict");
}

QTEST_GUILESS_MAIN(PauseTest)
#include "tst_pause.moc"
