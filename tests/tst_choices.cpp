// The user's choices about where, when and how regularly to flash, without windows: which monitor
// from a described layout, the varied period's bounds and spread, active hours across midnight,
// weekdays and summer time, random places, and how the options file keeps them.
#include "core/ActiveHours.h"
#include "core/FlashChoices.h"
#include "core/FlashGate.h"
#include "core/Options.h"
#include "core/ScreenMap.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <functional>

using namespace vantrel;

// Checks the choosing functions by handing them described monitors, clock times, seeded random
// numbers and option lines, and comparing what comes back with worked-out answers. A slot whose
// name ends in _data fills a table, and Qt Test then runs the slot of the same name once for each
// row. That slot fetches the columns by name, so names and types must agree on both sides; the
// types declared here are registered so that columns can hold them. Random generators get fixed
// seeds, so a run repeats its draws. The tests share just constants: the three-monitor layout and,
// further down, a table with one set value per option.
Q_DECLARE_METATYPE(MonitorMode)
Q_DECLARE_METATYPE(FlashContent)
Q_DECLARE_METATYPE(FlashVerdict)
Q_DECLARE_METATYPE(QList<ScreenMap::Refresh>)
Q_DECLARE_METATYPE(QList<ScreenMap::RandrMonitor>)
Q_DECLARE_METATYPE(std::function<void(Options &)>)

namespace {

// Left 1920x1080 at (0,0), the main one right of it at 2560x1440, a portrait one right again.
const QList<MonitorInfo> kThree{
    {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false},
    {QRect(1920, 0, 2560, 1440), QRect(1920, 32, 2560, 1408), true},
    {QRect(4480, 0, 1080, 1920), QRect(4480, 0, 1080, 1920), false},
};

// "2026-12-14 09:00" on the zone's wall clock; with an offset ("2026-11-01 00:10 -05:00") the one
// of a time the clocks show twice that has it.
QDateTime at(const QString &text, const QTimeZone &zone = QTimeZone::utc())
{
    // The date and time take up exactly 16 characters, so a text with an offset parses the same
    // way. What is parsed here serves just for its date and time of day; the zone is put on below.
    const QDateTime t = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
    // Without an offset the zone decides what the wall clock means. A longer text has a space at
    // index 16, the sign at 17 and the offset's hours from 18 on.
    if (text.size() == 16)
        return QDateTime(t.date(), t.time(), zone);
    // In "2026-11-01 00:10 -05:00" the text from index 18 on is "05:00", read as a time of day
    // because it has the same form.
    const QTime offset = QTime::fromString(text.mid(18), QStringLiteral("hh:mm"));
    // For "-05:00" this is -1 * 18000000 ms / 1000 = -18000 seconds. The division is exact, as an
    // offset in whole minutes is a multiple of 1000 ms.
    const int seconds = (text.at(17) == QLatin1Char('-') ? -1 : 1) * offset.msecsSinceStartOfDay() / 1000;
    // The instant is fixed by the offset first and then shown in the zone, so the zone has no
    // ambiguity left to settle. In Havana 00:10 -05:00 is 05:10 UTC, the second showing of 00:10;
    // 00:10 -04:00 is 04:10 UTC, the first.
    return QDateTime(t.date(), t.time(), QTimeZone(seconds)).toTimeZone(zone);
}

// The wall clock and its offset from UTC: "2026-11-01 00:00 -04:00".
QString shown(const QDateTime &t)
{
    // An invalid time becomes an empty text, so a comparison with an expected text fails legibly
    // instead of formatting an offset that means nothing.
    if (!t.isValid())
        return {};
    // The sign is written apart from the digits because a QTime holds no negative value: -14400
    // seconds gives '-' and then 04:00 from midnight plus 14400 seconds. Keeping the offset in the
    // text is what tells the two showings of a repeated hour apart.
    const int offset = t.offsetFromUtc();
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + (offset < 0 ? '-' : '+') +
           QTime(0, 0).addSecs(std::abs(offset)).toString(QStringLiteral("hh:mm"));
}

// Empty texts leave the default.
bool read(ActiveHours &a, const QString &hours, const QString &days)
{
    // An empty text is not passed to the reader, which would have to accept or refuse it. If the
    // hours are refused the days are not read at all, and the false result makes the calling test
    // fail at its QVERIFY.
    return (hours.isEmpty() || a.readHours(hours)) && (days.isEmpty() || a.readDays(days));
}

} // namespace

// Qt Test finds the tests as private slots through the meta-object, so a new test has to be
// declared in this section to run, together with its _data slot if it has a table. The slots take
// no part in each other's set-up: each builds its own generators, options and desktop.
class ChoicesTest : public QObject
{
    Q_OBJECT
private slots:
    void monitorChosen_data();
    void monitorChosen();
    void monitorsInTurnAndAtRandom();
    void fullScreenSparesItsMonitor_data();
    void fullScreenSparesItsMonitor();
    void atRandomAmongTheFreeMonitors();
    void frameHoldOfTheMonitorsShown_data();
    void frameHoldOfTheMonitorsShown();
    void rateOfAMode_data();
    void rateOfAMode();
    void ratesOfTheOutputs_data();
    void ratesOfTheOutputs();
    void ratesOfTheMonitors_data();
    void ratesOfTheMonitors();
    void variedPeriodStaysWithinItsBounds();
    void randomPlacesAlwaysInside();
    void activeHours_data();
    void activeHours();
    void nextStart_data();
    void nextStart();
    void hoursRead_data();
    void hoursRead();
    void hoursCompared();
    void contentTakesTurns_data();
    void contentTakesTurns();
    void contentAtRandom();
    void optionsKeepTheirLines();
    void unknownValuesFallBack_data();
    void unknownValuesFallBack();
    void everyOptionRoundTrips_data();
    void everyOptionRoundTrips();
    void everyKeyWrittenOnce();
    void everyFieldCompared_data();
    void everyFieldCompared();
    void choicesAreTheirValues();
};

// The expected lists hold indexes into the monitor list, not positions on the desk. In kThree
// index 1 is the main monitor, although it stands second from the left, so an answer of 1 in the
// pointer and active-window rows marks the fallback to the main one.
void ChoicesTest::monitorChosen_data()
{
    // Each row streams its values in the order of these addColumn calls and with exactly these
    // types; a new column therefore needs a value in each row below.
    QTest::addColumn<QList<MonitorInfo>>("monitors");
    QTest::addColumn<MonitorMode>("mode");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("active");
    QTest::addColumn<QList<int>>("expected");

    // A null rectangle stands for "no active window".
    const QRect none;
    QTest::newRow("main") << kThree << MonitorMode::Main << QPoint(10, 10) << none << QList<int>{1};
    // No entry carries the main mark, so looking for it finds nothing and the first entry has to
    // stand in.
    QTest::newRow("main, none marked: the first") << QList<MonitorInfo>{{QRect(0, 0, 800, 600), {}, false}}
                                                  << MonitorMode::Main << QPoint() << none << QList<int>{0};
    // With an empty list the answer is an empty list, even for the mode that asks for all of them;
    // there is no index 0 to fall back to.
    QTest::newRow("no monitor") << QList<MonitorInfo>{} << MonitorMode::All << QPoint() << none
                                << QList<int>{};
    // y = 1079 is the last row of a monitor 1080 pixels high, so the point is still inside it.
    QTest::newRow("pointer on the left")
        << kThree << MonitorMode::Pointer << QPoint(5, 1079) << none << QList<int>{0};
    // The main monitor starts at 1920 and is 2560 wide, so its last column is 4479. Column 4480
    // already belongs to the portrait monitor, which shows that a shared edge is counted once.
    QTest::newRow("pointer on the right edge's first column")
        << kThree << MonitorMode::Pointer << QPoint(4480, 0) << none << QList<int>{2};
    // The left monitor ends at y = 1079 and the main one starts at x = 1920, so (100, 1200) lies
    // in the corner of the desktop that no monitor covers.
    QTest::newRow("pointer below the short monitor: main")
        << kThree << MonitorMode::Pointer << QPoint(100, 1200) << none << QList<int>{1};
    // The window covers columns 1000 to 1999: 920 of them on the left monitor and 80 on the main
    // one. The larger share wins.
    QTest::newRow("active window mostly on the left")
        << kThree << MonitorMode::Active << QPoint() << QRect(1000, 100, 1000, 500) << QList<int>{0};
    // Columns 4000 to 4999 put 480 on the main monitor and 520 on the portrait one, a narrow
    // majority that a test of the window's top left corner would get wrong.
    QTest::newRow("active window mostly on the portrait one")
        << kThree << MonitorMode::Active << QPoint() << QRect(4000, 100, 1000, 500) << QList<int>{2};
    // Columns 1420 to 2419 split into 500 and 500. The tie goes to the main monitor although the
    // left one comes first in the list, so taking the first largest share is not enough.
    QTest::newRow("active window half and half: main")
        << kThree << MonitorMode::Active << QPoint() << QRect(1420, 100, 1000, 500) << QList<int>{1};
    QTest::newRow("no active window: main")
        << kThree << MonitorMode::Active << QPoint() << none << QList<int>{1};
    // The window shares no pixel with a monitor, so the largest share is zero and must not count
    // as a win for the first in the list.
    QTest::newRow("active window off every monitor: main")
        << kThree << MonitorMode::Active << QPoint() << QRect(-3000, 0, 100, 100) << QList<int>{1};
    QTest::newRow("all") << kThree << MonitorMode::All << QPoint() << none << QList<int>{0, 1, 2};
}

void ChoicesTest::monitorChosen()
{
    QFETCH(QList<MonitorInfo>, monitors);
    QFETCH(MonitorMode, mode);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, active);
    QFETCH(QList<int>, expected);
    // No row here uses the random mode; the generator and the turn number 0 are passed because the
    // call takes them. Those two modes have a test of their own below.
    QRandomGenerator random(1);
    QCOMPARE(chooseMonitors(monitors, mode, pointer, active, 0, random), expected);
}

// The turn number comes from the caller, so the order can be checked call by call, while the
// random mode can be judged just by how often each monitor comes up.
void ChoicesTest::monitorsInTurnAndAtRandom()
{
    QRandomGenerator random(7);
    QList<int> turns;
    // Seven turns over three monitors make two whole rounds and the start of a third, so the wrap
    // back to the main monitor is seen twice. After the main one the others follow in list order:
    // 1, 0, 2.
    for (int turn = 0; turn < 7; ++turn)
        turns += chooseMonitors(kThree, MonitorMode::InTurn, {}, {}, turn, random);
    // The main one first.
    QCOMPARE(turns, (QList<int>{1, 0, 2, 1, 0, 2, 1}));

    // One counter per monitor. With 3000 draws each should come up about 1000 times.
    QList<int> seen(3, 0);
    for (int i = 0; i < 3000; ++i) {
        const QList<int> chosen = chooseMonitors(kThree, MonitorMode::Random, {}, {}, i, random);
        // QCOMPARE leaves the test when it fails, so the index on the next line is not reached
        // with an empty list.
        QCOMPARE(chosen.size(), 1);
        ++seen[chosen[0]];
    }
    // An even draw has a standard deviation of about 26 here, so a margin of 150 either way is
    // wide enough for chance and still narrow enough to show a monitor that is favoured or left
    // out.
    for (int count : seen)
        QVERIFY2(count > 850 && count < 1150, qPrintable(QString::number(count)));
}

// A full-screen program with the focus on one monitor: which monitors the flash goes to, and whether
// the gate then lets it. Every monitor at once and in turn go on on the others; the main monitor, the
// pointer's and the active window's pass the flash while theirs is full screen.
void ChoicesTest::fullScreenSparesItsMonitor_data()
{
    // This flag and the film's rectangle are separate columns because a full-screen program may be
    // known to run without its place being known; the last two rows depend on that difference.
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QRect>("film"); // empty: where it is is not known
    QTest::addColumn<MonitorMode>("mode");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<FlashVerdict>("verdict");

    // Expected indexes follow kThree: 0 for left, 1 for main, 2 for portrait.
    const QRect left = kThree[0].geometry, main = kThree[1].geometry, portrait = kThree[2].geometry;
    // The first point lies in the main monitor's columns 1920 to 4479, the second in the left
    // monitor, so neither row has to rely on the fallback for a pointer outside the layout.
    const QPoint onMain(3000, 700), onLeft(100, 100);
    const auto F = FlashVerdict::Flash, S = FlashVerdict::FullScreen;
    QTest::newRow("no film, every monitor")
        << false << QRect() << MonitorMode::All << onMain << 0 << QList<int>{0, 1, 2} << F;
    QTest::newRow("film left, main") << true << left << MonitorMode::Main << onLeft << 0 << QList<int>{1}
                                     << F;
    QTest::newRow("film left, pointer on the main")
        << true << left << MonitorMode::Pointer << onMain << 0 << QList<int>{1} << F;
    // The pointer mode does not move on to a free monitor: it still answers with the one under the
    // film, and it is the gate that then holds the flash back.
    QTest::newRow("film left, pointer on it")
        << true << left << MonitorMode::Pointer << onLeft << 0 << QList<int>{0} << S;
    QTest::newRow("film left, every monitor")
        << true << left << MonitorMode::All << onMain << 0 << QList<int>{1, 2} << F;
    // The film's rectangle runs from column -1 to 1921, so it spills two columns onto the main
    // monitor. That sliver must not spare the main one as well, which is why 1 is still in the
    // expected list.
    QTest::newRow("film left a pixel over its edge, every monitor")
        << true << left.adjusted(-1, 0, 2, 0) << MonitorMode::All << onMain << 0 << QList<int>{1, 2} << F;
    // With the left monitor spared, the round is taken over the free ones alone: 1, 2, then 1
    // again for turns 0, 1 and 2. No turn is lost on the monitor with the film.
    QTest::newRow("film left, in turn 0")
        << true << left << MonitorMode::InTurn << onMain << 0 << QList<int>{1} << F;
    QTest::newRow("film left, in turn 1")
        << true << left << MonitorMode::InTurn << onMain << 1 << QList<int>{2} << F;
    QTest::newRow("film left, in turn 2")
        << true << left << MonitorMode::InTurn << onMain << 2 << QList<int>{1} << F;
    QTest::newRow("film on the main, main")
        << true << main << MonitorMode::Main << onLeft << 0 << QList<int>{1} << S;
    // The test makes the film the active window too, so this mode picks the film's own monitor and
    // the gate refuses.
    QTest::newRow("film on the main, active window (the film)")
        << true << main << MonitorMode::Active << onLeft << 0 << QList<int>{1} << S;
    // The main monitor usually opens the round. With it spared the free ones are 0 and 2, so turn
    // 0 gives 0 and turn 1 gives 2.
    QTest::newRow("film on the main, in turn 0: the first free")
        << true << main << MonitorMode::InTurn << onMain << 0 << QList<int>{0} << F;
    QTest::newRow("film on the main, in turn 1")
        << true << main << MonitorMode::InTurn << onMain << 1 << QList<int>{2} << F;
    QTest::newRow("film on the main, every monitor")
        << true << main << MonitorMode::All << onMain << 0 << QList<int>{0, 2} << F;
    QTest::newRow("film on the portrait one, every monitor")
        << true << portrait << MonitorMode::All << onMain << 0 << QList<int>{0, 1} << F;
    // 1920 + 2560 + 1080 = 5560 columns and the tallest monitor's 1920 rows cover the whole
    // layout. Nothing is free, so the choice keeps all three instead of becoming empty, and the
    // gate holds the flash back.
    QTest::newRow("film over all three, every monitor")
        << true << QRect(0, 0, 5560, 1920) << MonitorMode::All << onMain << 0 << QList<int>{0, 1, 2} << S;
    // A full-screen program whose place is not known spares no monitor in particular, so the
    // choice is made as usual and the verdict is to hold back on whichever monitors it gives.
    QTest::newRow("film somewhere not known, every monitor")
        << true << QRect() << MonitorMode::All << onMain << 0 << QList<int>{0, 1, 2} << S;
    // Nothing is spared, so the ordinary round 1, 0, 2 applies and turn 1 gives index 0.
    QTest::newRow("film somewhere not known, in turn")
        << true << QRect() << MonitorMode::InTurn << onMain << 1 << QList<int>{0} << S;
}

// Runs the three steps in the order they depend on each other: the desktop tells which monitors
// are spared, the choice is made around those, and the gate judges the rectangles chosen. Checking
// the choice before the verdict shows which of the steps went wrong.
void ChoicesTest::fullScreenSparesItsMonitor()
{
    QFETCH(bool, fullScreen);
    QFETCH(QRect, film);
    QFETCH(MonitorMode, mode);
    QFETCH(QPoint, pointer);
    QFETCH(int, turn);
    QFETCH(QList<int>, expected);
    QFETCH(FlashVerdict, verdict);
    DesktopState desktop;
    desktop.fullScreenActive = fullScreen;
    desktop.fullScreenWindow = film;
    // The film has the focus in this test, so it is the active window as well; in the row without
    // a film both rectangles are null.
    desktop.activeWindow = film;
    QRandomGenerator random(3);
    const QList<int> chosen = chooseFreeMonitors(kThree, sparedMonitors(desktop, kThree), mode, pointer,
                                                 desktop.activeWindow, turn, random);
    QCOMPARE(chosen, expected);
    // The gate is given rectangles on the desktop, not list indexes, so the choice is translated
    // before it is asked.
    QList<QRect> targets;
    for (const int i : chosen)
        targets << kThree[i].geometry;
    // The defaults have the pause for full-screen programs switched on and keep all hours and days
    // active, so the verdict in this test turns on the film alone.
    Options options;
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0));
    const FlashVerdict got = mayFlash(desktop, false, options, now, targets);
    // The verdicts are compared by hand so that a failure prints both of them in words through
    // describe().
    QVERIFY2(got == verdict, qPrintable(describe(got) + " != " + describe(verdict)));
    // With the option off a full-screen program holds nothing back.
    options.pauseOnFullScreen = false;
    // The desktop and targets are the same as before and just the option has changed. In the rows
    // that expected FullScreen this shows that the option was what held the flash back.
    QCOMPARE(mayFlash(desktop, false, options, now, targets), FlashVerdict::Flash);
}

// Uses a film on the main monitor, so the spared one sits in the middle of the list: drawing a
// number from 0 to 1 and using it directly as an index would hit it.
void ChoicesTest::atRandomAmongTheFreeMonitors()
{
    DesktopState desktop;
    desktop.fullScreenActive = true;
    desktop.fullScreenWindow = kThree[1].geometry;
    const QList<bool> spared = sparedMonitors(desktop, kThree);
    // One entry for each monitor, in the order of the list, which is how the choice lines the two
    // lists up.
    QCOMPARE(spared, (QList<bool>{false, true, false}));
    QRandomGenerator random(11);
    QList<int> seen(3, 0);
    // 600 draws over two free monitors should give about 300 each.
    for (int i = 0; i < 600; ++i) {
        const QList<int> chosen = chooseFreeMonitors(kThree, spared, MonitorMode::Random, {}, {}, i, random);
        QCOMPARE(chosen.size(), 1);
        ++seen[chosen[0]];
    }
    // The spared monitor must not come up even once, so this is an exact count and not a margin.
    QCOMPARE(seen[1], 0);
    // The two counts add up to 600, as the third is zero, so asking for more than 200 each also
    // keeps both below 400.
    QVERIFY2(seen[0] > 200 && seen[2] > 200, qPrintable(QString("%1 %2").arg(seen[0]).arg(seen[2])));
}

// The least time a picture stays: one refresh of the monitor it is on, of the slowest when it is on
// several, whichever monitor is the main one.
void ChoicesTest::frameHoldOfTheMonitorsShown_data()
{
    // The first entry of the rates is the main monitor; that order is what the "not told where"
    // row falls back on.
    QTest::addColumn<QList<ScreenMap::Refresh>>("rates");
    QTest::addColumn<QList<QRect>>("shownOn");
    QTest::addColumn<qint64>("frameNs");

    // The two monitors share an edge at column 1920, as Qt and RandR would list neighbours.
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080);
    // The main monitor (first) at 144 Hz on the right, a 60 Hz one on the left.
    const QList<ScreenMap::Refresh> fastMain{{right, 144.0}, {left, 60.0}};
    // The rates are the other way round here, so that the main monitor is the slow one. Together
    // the two lists tell "use the main one's rate" apart from both "use the fastest" and "use the
    // slowest".
    const QList<ScreenMap::Refresh> slowMain{{right, 30.0}, {left, 120.0}};
    // Expected times are cut to whole nanoseconds, not rounded: 1e9 / 144 = 6944444.4 gives
    // 6944444, and 1e9 / 60 = 16666666.7 gives 16666666. The comparison is exact, so the code has
    // to cut the same way.
    QTest::newRow("on the main one") << fastMain << QList<QRect>{right} << qint64(1e9 / 144.0);
    QTest::newRow("on the slower other one") << fastMain << QList<QRect>{left} << qint64(1e9 / 60.0);
    QTest::newRow("on the faster other one") << slowMain << QList<QRect>{left} << qint64(1e9 / 120.0);
    QTest::newRow("on both: the slower") << slowMain << QList<QRect>{left, right} << qint64(1e9 / 30.0);
    // The rectangle is 1921x1081 and equals no listed one. An exact match would fail and fall back
    // to the main monitor's 144 Hz, a hold too short for the 60 Hz monitor the picture is really
    // on.
    QTest::newRow("a pixel off Qt's logical size")
        << fastMain << QList<QRect>{left.adjusted(0, 0, 1, 1)} << qint64(1e9 / 60.0);
    // An empty list of places means the main monitor's rate, here 30 Hz or 33333333 ns, not the 60
    // Hz used when no rate is known.
    QTest::newRow("not told where: the main one's") << slowMain << QList<QRect>{} << qint64(1e9 / 30.0);
    // A rate of 0.0 means it could not be told. It must neither be divided by nor replaced by the
    // neighbour's 144 Hz.
    QTest::newRow("no rate told: 60 Hz")
        << QList<ScreenMap::Refresh>{{right, 144.0}, {left, 0.0}} << QList<QRect>{left} << qint64(1e9 / 60.0);
    // Without a first entry there is no main monitor to fall back on, so the 60 Hz default has to
    // serve here too.
    QTest::newRow("no screen at all")
        << QList<ScreenMap::Refresh>{} << QList<QRect>{left} << qint64(1e9 / 60.0);
}

void ChoicesTest::frameHoldOfTheMonitorsShown()
{
    QFETCH(QList<ScreenMap::Refresh>, rates);
    QFETCH(QList<QRect>, shownOn);
    QFETCH(qint64, frameNs);
    QCOMPARE(ScreenMap::frameNs(rates, shownOn), frameNs);
}

// Real modelines; each rate as xrandr prints it for the same mode.
void ChoicesTest::rateOfAMode_data()
{
    // The rate is the dot clock divided by the pixels of a whole frame, blanking included: htotal
    // * vtotal, which is why 1920x1080 has 2200 and 1125.
    QTest::addColumn<quint32>("dotClock");
    QTest::addColumn<int>("htotal");
    QTest::addColumn<int>("vtotal");
    QTest::addColumn<bool>("interlace");
    QTest::addColumn<bool>("doubleScan");
    QTest::addColumn<double>("hz");

    // 2200 * 1125 = 2475000 pixels a frame, and 148500000 / 2475000 = 60. The next row has the
    // same totals with a slightly lower clock, so the two differ by the clock alone and must not
    // be rounded together.
    QTest::newRow("1920x1080 60 Hz") << 148500000u << 2200 << 1125 << false << false << 60.0;
    QTest::newRow("1920x1080 59.94 Hz") << 148352000u << 2200 << 1125 << false << false << 59.940;
    QTest::newRow("3840x2160 60 Hz") << 594000000u << 4400 << 2250 << false << false << 60.0;
    // 2640 * 1543 = 4073520 and 586590000 / 4073520 = 144.0008, close enough to the 144.000 given
    // to pass the 0.001 margin.
    QTest::newRow("2560x1440 144 Hz") << 586590000u << 2640 << 1543 << false << false << 144.000;
    QTest::newRow("1024x768 75 Hz") << 78750000u << 1312 << 800 << false << false << 75.029;
    QTest::newRow("1440x900 60 Hz") << 106500000u << 1904 << 934 << false << false << 59.887;
    // A field is half the frame's lines: monitors tell its rate.
    QTest::newRow("1920x1080 interlaced") << 74250000u << 2200 << 1125 << true << false << 60.0;
    // Each line twice.
    QTest::newRow("320x240 double scan") << 12588000u << 400 << 262 << false << true << 60.057;
    // Zero totals would divide by zero. The answer 0 means "not told", which frameNs turns into
    // its 60 Hz default.
    QTest::newRow("no totals (a virtual screen)") << 0u << 0 << 0 << false << false << 0.0;
}

void ChoicesTest::rateOfAMode()
{
    QFETCH(quint32, dotClock);
    QFETCH(int, htotal);
    QFETCH(int, vtotal);
    QFETCH(bool, interlace);
    QFETCH(bool, doubleScan);
    QFETCH(double, hz);
    const double got = ScreenMap::modeHz(dotClock, htotal, vtotal, interlace, doubleScan);
    // The expected rates are rounded to three decimals, which alone can put them 0.0005 off, so
    // the comparison leaves a margin of 0.001. The interlaced and double-scan rows are off by a
    // factor of two if a flag is ignored: 30 instead of 60, and 120.114 instead of 60.057.
    QVERIFY2(qAbs(got - hz) < 0.001,
             qPrintable(QString("%1 Hz, not %2").arg(got, 0, 'f', 3).arg(hz, 0, 'f', 3)));
}

// Each output gets the rate of its own CRTC: a 60 Hz monitor beside a 144 Hz one given the 144 Hz
// rate holds a picture for less than one of its refreshes.
void ChoicesTest::ratesOfTheOutputs_data()
{
    // The outer list has one entry for each monitor, the inner one the CRTC ids of its outputs,
    // with 0 for an output that is on none. The rates are a flat list with one entry for each id
    // that is not 0, in the order the ids are met.
    QTest::addColumn<QList<QList<quint32>>>("crtcOfOutputs");
    QTest::addColumn<QList<double>>("crtcRates");
    QTest::addColumn<QList<QList<double>>>("rates");

    QTest::newRow("one monitor") << QList<QList<quint32>>{{63}} << QList<double>{60.0}
                                 << QList<QList<double>>{{60.0}};
    QTest::newRow("60 Hz beside 144 Hz") << QList<QList<quint32>>{{63}, {64}} << QList<double>{60.0, 144.0}
                                         << QList<QList<double>>{{60.0}, {144.0}};
    // The rates go by the order of the outputs and not by the size of the ids: 64 is met first and
    // takes the first rate.
    QTest::newRow("144 Hz beside 60 Hz") << QList<QList<quint32>>{{64}, {63}} << QList<double>{144.0, 60.0}
                                         << QList<QList<double>>{{144.0}, {60.0}};
    // Both outputs belong to one monitor, so the result keeps two rates in one inner list. Picking
    // the slower one is left to monitorRates, tested below.
    QTest::newRow("cloned at 60 and 144 Hz") << QList<QList<quint32>>{{63, 64}} << QList<double>{60.0, 144.0}
                                             << QList<QList<double>>{{60.0, 144.0}};
    // An output showing nothing is asked no rate: the CRTCs after it keep their own.
    QTest::newRow("an output on no CRTC between")
        << QList<QList<quint32>>{{63, 0}, {0}, {64}} << QList<double>{60.0, 144.0}
        << QList<QList<double>>{{60.0, 0.0}, {0.0}, {144.0}};
    // The ids are out of numeric order, 63, 65, 64, while the rates are handed out in sequence;
    // sorting the ids would swap 75 and 144 Hz.
    QTest::newRow("three monitors") << QList<QList<quint32>>{{63}, {65}, {64}}
                                    << QList<double>{60.0, 75.0, 144.0}
                                    << QList<QList<double>>{{60.0}, {75.0}, {144.0}};
    // An output on no CRTC gives 0.0, and a monitor without outputs keeps an empty inner list, so
    // the result still has one entry for each monitor.
    QTest::newRow("no CRTC") << QList<QList<quint32>>{{0}, {}} << QList<double>{}
                             << QList<QList<double>>{{0.0}, {}};
}

// The walk through the row with unused outputs goes: 63 takes 60.0, the two zeros take 0.0 without
// using up a rate, and 64 takes 144.0. Counting the zeros would leave 64 looking for a rate past
// the end of the list.
void ChoicesTest::ratesOfTheOutputs()
{
    QFETCH(QList<QList<quint32>>, crtcOfOutputs);
    QFETCH(QList<double>, crtcRates);
    QFETCH(QList<QList<double>>, rates);
    QCOMPARE(ScreenMap::outputRates(crtcOfOutputs, crtcRates), rates);
}

// From RandR's monitors and the rates of their outputs to each monitor's rate, the main one first.
void ChoicesTest::ratesOfTheMonitors_data()
{
    // Each entry has the monitor's rectangle, whether it is the main one, and the rates of its
    // outputs as outputRates gives them.
    QTest::addColumn<QList<ScreenMap::RandrMonitor>>("listed");
    QTest::addColumn<QStringList>("rates");

    const QRect left(0, 0, 1920, 1080), right(1920, 0, 2560, 1440), third(4480, 0, 1080, 1920);
    QTest::newRow("one output") << QList<ScreenMap::RandrMonitor>{{left, true, {60.0}}}
                                << QStringList{"0,0 1920x1080 60"};
    // A projector cloning a 75 Hz monitor at 60 Hz: held for a 75 Hz frame, a picture may never reach
    // the projector.
    QTest::newRow("cloned: the slower output")
        << QList<ScreenMap::RandrMonitor>{{left, true, {60.0, 75.0}}} << QStringList{"0,0 1920x1080 60"};
    // The slowest of 75, 144 and 60 is in the last place, so looking at the first output, or at
    // the first two, is not enough.
    QTest::newRow("cloned, the slower listed last")
        << QList<ScreenMap::RandrMonitor>{{left, true, {75.0, 144.0, 60.0}}}
        << QStringList{"0,0 1920x1080 60"};
    // 0.0 means a rate not told. It has to be passed over, or it would win as the smallest number
    // and lose the 60 Hz that is known.
    QTest::newRow("an output not told beside told ones")
        << QList<ScreenMap::RandrMonitor>{{left, true, {0.0, 75.0, 60.0}}} << QStringList{"0,0 1920x1080 60"};
    // With nothing told the monitor stays in the list at rate 0, whether its output gave 0.0 or it
    // has no outputs at all. Its rectangle is still there for frameNs to match.
    QTest::newRow("no output told") << QList<ScreenMap::RandrMonitor>{{left, true, {0.0}}, {right, false, {}}}
                                    << QStringList{"0,0 1920x1080 0", "1920,0 2560x1440 0"};
    QTest::newRow("main listed first")
        << QList<ScreenMap::RandrMonitor>{{right, true, {144.0}}, {left, false, {60.0}}}
        << QStringList{"1920,0 2560x1440 144", "0,0 1920x1080 60"};
    QTest::newRow("main listed second")
        << QList<ScreenMap::RandrMonitor>{{left, false, {60.0}}, {right, true, {144.0}}}
        << QStringList{"1920,0 2560x1440 144", "0,0 1920x1080 60"};
    // The main monitor moves from last place to the front and the other two keep their order. The
    // third one has outputs at 50 and 75 Hz and gets 50.
    QTest::newRow("main listed last of three")
        << QList<ScreenMap::RandrMonitor>{{left, false, {60.0}},
                                          {third, false, {50.0, 75.0}},
                                          {right, true, {144.0}}}
        << QStringList{"1920,0 2560x1440 144", "0,0 1920x1080 60", "4480,0 1080x1920 50"};
    // Without a main mark nothing moves, and the first one listed takes the place that frameNs
    // reads as the main monitor's.
    QTest::newRow("no main: as listed")
        << QList<ScreenMap::RandrMonitor>{{left, false, {60.0}}, {right, false, {144.0}}}
        << QStringList{"0,0 1920x1080 60", "1920,0 2560x1440 144"};
}

void ChoicesTest::ratesOfTheMonitors()
{
    QFETCH(QList<ScreenMap::RandrMonitor>, listed);
    QFETCH(QStringList, rates);
    // Each result is written as "x,y WxH rate", so that a failure shows the monitors in readable
    // form. A whole rate prints without decimals: 60.0 becomes "60".
    QStringList got;
    for (const ScreenMap::Refresh &r : ScreenMap::monitorRates(listed))
        got << QStringLiteral("%1,%2 %3x%4 %5")
                   .arg(r.geometry.x())
                   .arg(r.geometry.y())
                   .arg(r.geometry.width())
                   .arg(r.geometry.height())
                   .arg(r.hz);
    QCOMPARE(got, rates);
}

// Checks three things of a thousand draws for each case: that they keep to the bounds, that they
// come close to both ends, and that their mean stays near the period itself.
void ChoicesTest::variedPeriodStaysWithinItsBounds()
{
    QRandomGenerator random(42);
    struct Case
    {
        // The bounds are worked out by hand, in milliseconds, and both ends are allowed values.
        int period, percent, least, most;
    };
    // 10000 ms ± 20 % is 8000 to 12000. 5000 ms ± 90 % would reach down to 500, but a period is
    // kept at 1000 or more. 250 % gives the same bounds as 90 %, the largest variation there is,
    // and 0 % gives the period itself each time.
    for (const Case c :
         {Case{10000, 20, 8000, 12000}, Case{60000, 90, 6000, 114000}, Case{5000, 50, 2500, 7500},
          Case{5000, 90, 1000, 9500}, Case{5000, 250, 1000, 9500}, Case{7000, 0, 7000, 7000}}) {
        // The start values lie outside the range from opposite sides, so the first draw replaces
        // both.
        int least = INT_MAX, most = 0;
        double sum = 0;
        for (int i = 0; i < 1000; ++i) {
            const int p = variedPeriodMs(c.period, c.percent, random);
            least = std::min(least, p);
            most = std::max(most, p);
            sum += p;
        }
        const QString what =
            QStringLiteral("%1 ms ±%2 %: %3..%4").arg(c.period).arg(c.percent).arg(least).arg(most);
        // The message carries the extremes reached, so a failure shows how far out the draw was
        // without running it again.
        QVERIFY2(least >= c.least && most <= c.most, qPrintable(what));
        // Spread over nearly the whole range, not bunched at one end.
        const int range = c.most - c.least;
        // Both extremes must come within a twentieth of the range of their bound: for 8000 to
        // 12000 that is 200 ms, so some draw is at most 8200 and some at least 11800. With no
        // variation the range is 0 and the draws have to be exactly 7000.
        QVERIFY2(least - c.least <= range / 20 && c.most - most <= range / 20, qPrintable(what));
        // The mean may be off by a tenth of the swing plus 1 ms: 201 ms for 10000 ± 20 %. The
        // cases whose lower bound is raised to 1000 are left out, as their range no longer lies
        // evenly around the period. The 1000 dividing the sum is the number of draws.
        if (c.least > 1000)
            QVERIFY2(qAbs(sum / 1000 - c.period) < c.period * c.percent / 100.0 * 0.1 + 1, qPrintable(what));
    }
}

// A place is the top left corner for a box of the given size. The area starts at (1920, 32), away
// from the origin, so that forgetting to add its position would put the box outside.
void ChoicesTest::randomPlacesAlwaysInside()
{
    QRandomGenerator random(3);
    const QRect area(1920, 32, 2560, 1408);
    QRect reached;
    // Each box must lie wholly inside, and the boxes together must reach nearly everywhere; the
    // first check alone would pass if the place were always the same.
    for (int i = 0; i < 1000; ++i) {
        const QPoint p = randomPlace(QSize(400, 300), area, random);
        const QRect placed(p, QSize(400, 300));
        QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Uniting with the null rectangle gives the other one, so the first box starts the
        // bounding rectangle. In the end it has to be more than 2432 of the 2560 columns wide and
        // more than 1337 of the 1408 rows high.
        reached = reached.united(placed);
    }
    // Over the whole area, near enough.
    QVERIFY(reached.width() > area.width() * 0.95 && reached.height() > area.height() * 0.95);
    // Exactly the area's size: one place. Wider than it: centred that way, anywhere the other.
    QCOMPARE(randomPlace(area.size(), area, random), area.topLeft());
    // The box is 3000 wide in an area of 2560, so 440 columns too many are shared out as 220 on
    // each side and x is 1700 each time. There is no random range across, while the place down the
    // screen still varies.
    for (int i = 0; i < 100; ++i) {
        const QPoint p = randomPlace(QSize(3000, 100), area, random);
        QCOMPARE(p.x(), area.x() - 220);
        // QRect::bottom() is the last row inside, 1439 here, while p.y() + 100 is the row after
        // the box; hence the + 1. The lowest place allowed is y = 1340.
        QVERIFY(p.y() >= area.y() && p.y() + 100 <= area.bottom() + 1);
    }
}

// Hours and days are judged together: a window that runs past midnight belongs to the day it began
// on, so the early hours ask whether the day before was chosen.
void ChoicesTest::activeHours_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("active");

    // 2026-12-14 is a Monday.
    QTest::newRow("in the window") << "09:00-17:00"
                                   << ""
                                   << "2026-12-14 09:00" << true;
    // The start belongs to the window and the end does not, so windows that touch do not overlap.
    QTest::newRow("its end is out") << "09:00-17:00"
                                    << ""
                                    << "2026-12-14 17:00" << false;
    QTest::newRow("before it") << "09:00-17:00"
                               << ""
                               << "2026-12-14 08:59" << false;
    QTest::newRow("across midnight, evening") << "22:00-06:00"
                                              << ""
                                              << "2026-12-14 23:30" << true;
    // 05:59 is the last minute inside. The end is earlier than the start, so being inside means
    // after the one or before the other, not between them.
    QTest::newRow("across midnight, morning") << "22:00-06:00"
                                              << ""
                                              << "2026-12-15 05:59" << true;
    QTest::newRow("across midnight, day") << "22:00-06:00"
                                          << ""
                                          << "2026-12-15 12:00" << false;
    QTest::newRow("weekday chosen") << ""
                                    << "Mon,Tue"
                                    << "2026-12-15 12:00" << true;
    QTest::newRow("weekday not chosen") << ""
                                        << "Mon,Tue"
                                        << "2026-12-16 12:00" << false;
    // 03:00 on Monday is part of the night that began at 22:00 on Sunday, and Sunday is chosen.
    QTest::newRow("Sunday's night runs into Monday") << "22:00-06:00"
                                                     << "Sun"
                                                     << "2026-12-14 03:00" << true;
    // The opposite of the row before: at 23:00 on Monday a new night has begun, and Monday is not
    // chosen.
    QTest::newRow("but not Monday's night") << "22:00-06:00"
                                            << "Sun"
                                            << "2026-12-14 23:00" << false;
    // 19 December 2026 is a Saturday. The window began on Friday at 20:00, so it is still Friday's
    // until 02:00.
    QTest::newRow("Friday's evening, Saturday not chosen") << "20:00-02:00"
                                                           << "Fri"
                                                           << "2026-12-19 01:00" << true;
    // 03:00 comes before the 08:00 written, so this row fails if equal times are taken as a window
    // that starts at 08:00.
    QTest::newRow("equal times: all day") << "08:00-08:00"
                                          << "Mon"
                                          << "2026-12-14 03:00" << true;
}

void ChoicesTest::activeHours()
{
    QFETCH(QString, hours);
    QFETCH(QString, days);
    QFETCH(QString, when);
    QFETCH(bool, active);
    // A fresh value is active all day on each day of the week, which is what an empty text in the
    // table leaves in place.
    ActiveHours a;
    QVERIFY(read(a, hours, days));
    // The time is in UTC, where no clock change can interfere; those are left to nextStart.
    QCOMPARE(a.activeAt(at(when)), active);
}

// Expected starts carry their offset from UTC, which settles which showing of a repeated hour is
// meant. The title names the weekday just when the start falls on another date than now, and is
// empty while the window is open.
void ChoicesTest::nextStart_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("title"); // what the control panel's title adds

    // Inside the window the answer is the time asked about, not the 09:00 at which the window
    // began.
    QTest::newRow("active now") << "09:00-17:00"
                                << "" << QByteArray("UTC") << "2026-12-14 10:00"
                                << "2026-12-14 10:00 +00:00"
                                << "";
    QTest::newRow("later today") << "09:00-17:00"
                                 << "" << QByteArray("UTC") << "2026-12-14 07:00"
                                 << "2026-12-14 09:00 +00:00"
                                 << "waiting until 09:00";
    QTest::newRow("tomorrow") << "09:00-17:00"
                              << "" << QByteArray("UTC") << "2026-12-14 18:00"
                              << "2026-12-15 09:00 +00:00"
                              << "waiting until Tue 09:00";
    // 18 December is a Friday and its window closed at 17:00. Saturday and Sunday are not chosen,
    // so the search goes on to Monday the 21st.
    QTest::newRow("after the weekend") << "09:00-17:00"
                                       << "Mon,Tue,Wed,Thu,Fri" << QByteArray("UTC") << "2026-12-18 17:30"
                                       << "2026-12-21 09:00 +00:00"
                                       << "waiting until Mon 09:00";
    QTest::newRow("the next chosen day, all day") << ""
                                                  << "Sat" << QByteArray("UTC") << "2026-12-14 12:00"
                                                  << "2026-12-19 00:00 +00:00"
                                                  << "waiting until Sat 00:00";
    // The search has to look a full seven days ahead: today is the one chosen weekday, but its
    // window has passed. Stopping after six days would find no start.
    QTest::newRow("only today, missed: next week") << "09:00-10:00"
                                                   << "Mon" << QByteArray("UTC") << "2026-12-14 11:00"
                                                   << "2026-12-21 09:00 +00:00"
                                                   << "waiting until Mon 09:00";
    // Summer time begins on 29 March 2026 in Berlin and Luxembourg: 02:00 becomes 03:00. A window
    // that runs on past the gap begins where the clocks land; one wholly inside it has no minute
    // that day, and the next day's is the next start.
    QTest::newRow("a start the clocks skip") << "02:30-05:00"
                                             << "Sun" << QByteArray("Europe/Berlin") << "2026-03-29 01:00"
                                             << "2026-03-29 03:00 +02:00"
                                             << "waiting until 03:00";
    QTest::newRow("a window the clocks skip: the next day")
        << "02:30-02:40"
        << "" << QByteArray("Europe/Luxembourg") << "2026-03-29 01:00"
        << "2026-03-30 02:30 +02:00"
        << "waiting until Mon 02:30";
    // This Sunday's window does not exist and no other weekday is chosen, so the answer is the
    // Sunday after, 5 April. The search therefore has to reach past a chosen day that yields
    // nothing.
    QTest::newRow("a window the clocks skip, only that weekday: a week on")
        << "02:30-02:40"
        << "Sun" << QByteArray("Europe/Luxembourg") << "2026-03-29 01:00"
        << "2026-04-05 02:30 +02:00"
        << "waiting until Sun 02:30";
    // The clocks land on 03:00, which is the window's end and so outside it. Moving the skipped
    // 02:30 on to 03:00 without checking the end would give a start that is not active.
    QTest::newRow("a window ending as the clocks land")
        << "02:30-03:00"
        << "" << QByteArray("Europe/Luxembourg") << "2026-03-29 01:00"
        << "2026-03-30 02:30 +02:00"
        << "waiting until Mon 02:30";
    // The evening before is at +01:00 and the start at +02:00, so adding fifteen hours to 18:00
    // would land an hour late, at 10:00.
    QTest::newRow("across the change") << "09:00-17:00"
                                       << "" << QByteArray("Europe/Berlin") << "2026-03-28 18:00"
                                       << "2026-03-29 09:00 +02:00"
                                       << "waiting until Sun 09:00";
    // Summer time ends on 25 October 2026: 03:00 becomes 02:00 again. A time shown twice begins
    // the first time.
    QTest::newRow("the hour that comes twice")
        << "02:30-05:00"
        << "Sun" << QByteArray("Europe/Luxembourg") << "2026-10-25 01:00"
        << "2026-10-25 02:30 +02:00"
        << "waiting until 02:30";
    // In Havana the clocks go back from 01:00 to midnight on 1 November 2026, and on 8 March
    // 2026 from midnight on to 01:00.
    QTest::newRow("Havana, a day that begins twice")
        << ""
        << "Sun" << QByteArray("America/Havana") << "2026-10-31 12:00"
        << "2026-11-01 00:00 -04:00"
        << "waiting until Sun 00:00";
    // At 23:00 on 31 October the clocks are still at -04:00, so the first 00:30 comes before they
    // go back and is the one expected.
    QTest::newRow("Havana, a start shown twice") << "00:30-06:00"
                                                 << "" << QByteArray("America/Havana") << "2026-10-31 23:00"
                                                 << "2026-11-01 00:30 -04:00"
                                                 << "waiting until Sun 00:30";
    QTest::newRow("Havana, before the start's first showing")
        << "00:30-06:00"
        << "" << QByteArray("America/Havana") << "2026-11-01 00:10 -04:00"
        << "2026-11-01 00:30 -04:00"
        << "waiting until 00:30";
    // 00:10 -05:00 is 05:10 UTC. The first 00:30 was at 04:30 UTC and has passed, the second is at
    // 05:30 UTC, so the start expected is the later showing of the same clock time.
    QTest::newRow("Havana, between its two showings: the second")
        << "00:30-06:00"
        << "" << QByteArray("America/Havana") << "2026-11-01 00:10 -05:00"
        << "2026-11-01 00:30 -05:00"
        << "waiting until 00:30";
    QTest::newRow("Havana, a day without its first hour")
        << ""
        << "Sun" << QByteArray("America/Havana") << "2026-03-07 12:00"
        << "2026-03-08 01:00 -04:00"
        << "waiting until Sun 01:00";
    // The clocks go from midnight straight to 01:00, so the forty minutes of this window do not
    // occur on 8 March. Monday the 9th is the first day that has them.
    QTest::newRow("Havana, a window in that hour: the next day")
        << "00:00-00:40"
        << "" << QByteArray("America/Havana") << "2026-03-07 23:00"
        << "2026-03-09 00:00 -04:00"
        << "waiting until Mon 00:00";
}

// Checks the start in two ways: against the expected text, and by asking activeAt minute by
// minute, so that nextStart and activeAt cannot drift apart.
void ChoicesTest::nextStart()
{
    QFETCH(QString, hours);
    QFETCH(QString, days);
    QFETCH(QByteArray, zone);
    QFETCH(QString, now);
    QFETCH(QString, expected);
    QFETCH(QString, title);
    const QTimeZone tz(zone);
    // An unknown zone gives an invalid QTimeZone. The skip applies to the row at hand; rows whose
    // zone is known still run.
    if (!tz.isValid())
        QSKIP("this machine has no time zone data");
    ActiveHours a;
    QVERIFY(read(a, hours, days));
    const QDateTime from = at(now, tz);
    QVERIFY(from.isValid());
    const QDateTime next = a.nextStart(from);
    QCOMPARE(shown(next), expected);
    // The offset in the text does not name the zone: +02:00 fits Berlin and a fixed offset alike.
    // The result has to stay in the zone that was asked about, or later arithmetic on it would
    // miss the clock changes.
    QCOMPARE(next.timeZone(), tz);
    // The first active minute: none before it.
    if (next.isValid()) {
        // A start must itself be active, which rules out a time in a skipped hour or one equal to
        // the window's end.
        QVERIFY(a.activeAt(next));
        // addSecs counts time that really passes, so the walk steps over a skipped hour and goes
        // through a repeated one twice. When the start is now, the loop has no steps. A week's
        // wait takes about ten thousand.
        for (QDateTime t = from; t < next; t = t.addSecs(60))
            QVERIFY2(!a.activeAt(t), qPrintable(shown(t)));
    }
    QCOMPARE(a.waitingText(at(now, tz)), title);
}

// The second column is the canonical form, so a row shows both that a text is accepted and how it
// is normalised; an empty one means that readHours returns false.
void ChoicesTest::hoursRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // as written back; empty when refused

    QTest::newRow("two times") << "09:00-17:30"
                               << "09:00-17:30";
    // Spaces are allowed at the ends and around the dash, and are gone when the hours are written
    // back.
    QTest::newRow("spaces around") << " 22:00 - 06:30 "
                                   << "22:00-06:30";
    QTest::newRow("the day's ends") << "00:00-23:59"
                                    << "00:00-23:59";
    // Any pair of equal times means the whole day, so the hour given is not kept and midnight is
    // written for both ends.
    QTest::newRow("equal: all day") << "08:00-08:00"
                                    << "00:00-00:00";
    QTest::newRow("with seconds") << "09:00:00-17:00"
                                  << "";
    // The first time is good and the second is not, which makes this a row where a reader that
    // stores as it goes would leave the start changed.
    QTest::newRow("with seconds at the end") << "09:00-17:00:30"
                                             << "";
    // The hour may have one digit when read, but is written with two, unlike the three digits
    // refused below.
    QTest::newRow("one digit for the hour") << "9:00-17:00"
                                            << "09:00-17:00";
    QTest::newRow("three digits") << "009:00-17:00"
                                  << "";
    QTest::newRow("hours") << "9-17"
                           << "";
    // The last minute that can be named is 23:59; a window up to midnight is written with 00:00 as
    // its end.
    QTest::newRow("24:00") << "09:00-24:00"
                           << "";
    QTest::newRow("60 minutes") << "09:60-17:00"
                                << "";
    QTest::newRow("three times") << "09:00-12:00-17:00"
                                 << "";
    QTest::newRow("one time") << "09:00"
                              << "";
    // The digits are Arabic-Indic ones that spell 09:30-17:00. Unicode counts them as digits, so a
    // check with QChar::isDigit() or \d in Unicode mode would let them through.
    QTest::newRow("other digits") << QString::fromUtf8("\u0660\u0669:\u0663\u0660-\u0661\u0667:\u0660\u0660")
                                  << "";
}

void ChoicesTest::hoursRead()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    // Starts from hours that no row contains, so that a refused text which has changed one end is
    // seen: for "09:00-17:00:30" a start already stored would give 09:00-02:00.
    ActiveHours a;
    a.from = QTime(1, 0);
    a.to = QTime(2, 0);
    // The return value and the stored hours are checked separately, as a reader could report a
    // refusal and still have changed something.
    QCOMPARE(a.readHours(text), !read.isEmpty());
    // Refused: nothing set.
    QCOMPARE(a.hoursText(), read.isEmpty() ? QStringLiteral("01:00-02:00") : read);
}

// Both ends and the days count; every all-day window is the same.
void ChoicesTest::hoursCompared()
{
    ActiveHours nine, other;
    QVERIFY(nine.readHours("09:00-17:00"));
    // The first two texts differ in one end each, the third has both ends swapped, and the last is
    // the whole day. The comparison is asked in both directions, as it has to be symmetric.
    for (const char *differs : {"09:00-18:00", "08:00-17:00", "17:00-09:00", "00:00-00:00"}) {
        QVERIFY(other.readHours(differs));
        QVERIFY2(nine != other, differs);
        QVERIFY2(other != nine, differs);
    }
    // The same object takes the equal hours after four others, so nothing left over from earlier
    // readings may count.
    QVERIFY(other.readHours("09:00-17:00"));
    QVERIFY(nine == other);
    // The hours are still equal here; just the weekdays differ from the default of all seven.
    QVERIFY(other.readDays("Mon"));
    QVERIFY(nine != other);
    // One is left at its default and the other is read from 13:00-13:00. Both mean the whole day
    // and must be equal, or an untouched setting would look changed.
    ActiveHours allDay, alsoAllDay;
    QVERIFY(alsoAllDay.readHours("13:00-13:00"));
    QVERIFY(allDay == alsoAllDay);
}

void ChoicesTest::contentTakesTurns_data()
{
    QTest::addColumn<FlashContent>("content");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("phrases");
    QTest::addColumn<QString>("expected"); // p: picture, w: phrase, row; "-" nothing
    QTest::newRow("pictures") << FlashContent::Pictures << 2 << 3 << "p0 p1 p0 p1 p0";
    QTest::newRow("words") << FlashContent::Words << 2 << 3 << "w0 w1 w2 w0 w1";
    // The kinds alternate while each list keeps its own position: the two pictures go 0, 1, 0, 1
    // and the three phrases 0, 1, 2. Sharing one position would skip rows.
    QTest::newRow("both take turns, each from its own place")
        << FlashContent::Both << 2 << 3 << "p0 w0 p1 w1 p0 w2 p1";
    // When one kind is empty its turns go to the other, so no flash is lost and the rows still
    // come in order.
    QTest::newRow("both, no phrase") << FlashContent::Both << 2 << 0 << "p0 p1 p0 p1";
    QTest::newRow("both, no picture") << FlashContent::Both << 0 << 2 << "w0 w1 w0 w1";
    // The pictures there are do not stand in for the phrases asked for; that happens just when
    // both kinds are wanted.
    QTest::newRow("words, none") << FlashContent::Words << 4 << 0 << "- - -";
    QTest::newRow("nothing at all") << FlashContent::Both << 0 << 0 << "- -";
}

void ChoicesTest::contentTakesTurns()
{
    QFETCH(FlashContent, content);
    QFETCH(int, pictures);
    QFETCH(int, phrases);
    QFETCH(QString, expected);
    QRandomGenerator random(1);
    // -1 stands before the first row, so that moving on by one gives row 0 on the first call.
    int picturePosition = -1, phrasePosition = -1;
    bool wordsNext = false;
    QStringList got;
    // The expected text also sets the number of calls, one for each of its parts, so a longer row
    // simply runs on for longer.
    for (qsizetype i = 0; i < expected.split(' ').size(); ++i) {
        // The two positions and the flag for whose turn it is live in the caller and are carried
        // from one call to the next; the choice itself remembers nothing between them.
        const ContentRow r = chooseContent(content, pictures, phrases, false, picturePosition, phrasePosition,
                                           wordsNext, random);
        // A negative row means that there is nothing to show, whatever kind is given with it.
        got << (r.row < 0 ? QStringLiteral("-")
                          : QStringLiteral("%1%2").arg(r.phrase ? 'w' : 'p').arg(r.row));
    }
    QCOMPARE(got.join(' '), expected);
}

// At random, every row of both kinds comes up about as often, and the list positions stay put.
void ChoicesTest::contentAtRandom()
{
    QRandomGenerator random(7);
    // The positions and the flag begin at values other than those of a fresh start, so that both
    // moving them on and resetting them would show at the end.
    int picturePosition = 1, phrasePosition = 0;
    bool wordsNext = true;
    QMap<QString, int> counts;
    for (int i = 0; i < 1000; ++i) {
        const ContentRow r =
            chooseContent(FlashContent::Both, 3, 2, true, picturePosition, phrasePosition, wordsNext, random);
        counts[QStringLiteral("%1%2").arg(r.phrase ? 'w' : 'p').arg(r.row)]++;
    }
    // QMap sorts its keys, so this compares the exact set: each of the five rows came up, and
    // nothing else did, such as a row past the end or a negative one.
    QCOMPARE(counts.keys(), (QStringList{"p0", "p1", "p2", "w0", "w1"}));
    // 1000 draws over five rows make about 200 each, with a standard deviation near 13, so the
    // limits leave more than four of those on either side.
    for (const int n : counts)
        QVERIFY2(n > 140 && n < 260, qPrintable(QString::number(n)));
    // A random draw leaves the places in turn untouched, so going back to taking turns carries on
    // where it left off.
    QCOMPARE(picturePosition, 1);
    QCOMPARE(phrasePosition, 0);
    QCOMPARE(wordsNext, true);
    // Words only, at random: phrases only.
    for (int i = 0; i < 50; ++i)
        QVERIFY(
            chooseContent(FlashContent::Words, 3, 2, true, picturePosition, phrasePosition, wordsNext, random)
                .phrase);
}

// Goes from lines to fields, from fields to lines and through a real file. The defaults come
// first: they write four lines, which is the number skipped in the comparison further down.
void ChoicesTest::optionsKeepTheirLines()
{
    // The defaults write the file as the program always wrote it.
    QCOMPARE(Options().formatLines(),
             (QStringList{"#PauseOnFullScreen True", "#IdleMinutes 5", "#PauseKey", "#Paused False"}));

    // The lines stand in the order in which the options are written, with the unknown key last, so
    // they can be compared as they are. None of the values is the default, or its line would be
    // left out on writing.
    const QStringList chosen{
        "#FlashContent Both",       "#Monitors InTurn",        "#PeriodVariation 35",
        "#ActiveHours 22:00-06:30", "#ActiveDays Mon,Fri,Sun", "#Placement Random",
        "#PhraseFont DejaVu Serif", "#PhraseSize 48",          "#PhraseBold False",
        "#PhraseColour #ffff00",    "#PhraseOutline #000080",  "#SomethingNewer kept as is"};
    const Options o = Options::parse(chosen);
    // An unknown key raises no notice; it is kept among the other lines and written back.
    QVERIFY2(o.notices.isEmpty(), qPrintable(o.notices.join('\n')));
    QCOMPARE(o.content, FlashContent::Both);
    QCOMPARE(o.monitors, MonitorMode::InTurn);
    QCOMPARE(o.periodVariation, 35);
    QCOMPARE(o.activeHours.from, QTime(22, 0));
    QCOMPARE(o.activeHours.to, QTime(6, 30));
    // The weekdays are bits from Monday on: Monday 1, Friday 16, Sunday 64.
    QCOMPARE(o.activeHours.days, 1 | 16 | 64);
    QCOMPARE(o.placement, PlacementMode::Random);
    QCOMPARE(o.phraseStyle.family, QString("DejaVu Serif"));
    QCOMPARE(o.phraseStyle.pointSize, 48);
    QVERIFY(!o.phraseStyle.bold);
    QCOMPARE(o.phraseStyle.fill, QColor(255, 255, 0));
    QCOMPARE(o.phraseStyle.outline, QColor(0, 0, 128));
    // The first four lines are the ones written even at their defaults; what follows has to be the
    // input, unchanged.
    QCOMPARE(o.formatLines().mid(4), chosen);
    // The ends of each range are values like any other.
    for (const auto &[line, variation] :
         {std::pair{"#PeriodVariation 0", 0}, std::pair{"#PeriodVariation 90", 90}}) {
        // A value at either end has to be taken without a notice, so that a comparison with < in
        // place of <= is seen.
        const Options bound = Options::parse({line});
        QVERIFY2(bound.notices.isEmpty(), qPrintable(bound.notices.join('\n')));
        QCOMPARE(bound.periodVariation, variation);
    }

    // Each choice counts in the comparison that the trip through the file below is checked with.
    const QList<std::function<void(Options &)>> changes{
        [](Options &x) { x.pauseOnFullScreen = !x.pauseOnFullScreen; },
        [](Options &x) { x.idleMinutes += 1; },
        [](Options &x) { x.pauseKey = "Ctrl+Alt+P"; },
        [](Options &x) { x.paused = !x.paused; },
        [](Options &x) { x.content = FlashContent::Words; },
        [](Options &x) { x.monitors = MonitorMode::Random; },
        [](Options &x) { x.periodVariation += 1; },
        [](Options &x) { x.activeHours.days = 1; },
        [](Options &x) { x.activeHours.from = QTime(21, 0); },
        [](Options &x) { x.activeHours.to = QTime(7, 0); },
        [](Options &x) { x.placement = PlacementMode::Centre; },
        [](Options &x) { x.phraseStyle.pointSize += 1; },
        [](Options &x) { x.phraseStyle.fill = Qt::red; },
        [](Options &x) { x.otherLines.clear(); },
    };
    // Each change is made to a fresh copy, so one that the comparison overlooks is not hidden by
    // an earlier one. The number in the message is the place in the list above.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        Options changed = o;
        changes[i](changed);
        QVERIFY2(!(changed == o), qPrintable(QString::number(i)));
    }

    // Through the file and back, in any case as written by hand.
    QTemporaryDir dir;
    // Keys and values are in mixed case, and the days have a space after the comma, as a person
    // may type them. Reading them gives the usual spelling back, as the days' text shows.
    test::writeFile(dir.filePath(Options::fileName()),
                    "#flashcontent words\n#MONITORS pointer\n#activedays sat, SUN\n");
    Options read = Options::load(dir.path());
    QCOMPARE(read.content, FlashContent::Words);
    QCOMPARE(read.monitors, MonitorMode::Pointer);
    QCOMPARE(read.activeHours.daysText(), QStringLiteral("Sat,Sun"));
    // The first load normalises what was written by hand; saving and loading again must then
    // change nothing.
    QVERIFY(read.save(dir.path()));
    QVERIFY(Options::load(dir.path()) == read);
}

// Each row is one line with a value that cannot be used, and the words that its notice has to
// contain about what is used instead.
void ChoicesTest::unknownValuesFallBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("noticeSays");
    QTest::newRow("content") << "#FlashContent Sounds"
                             << "Pictures is used";
    QTest::newRow("monitors") << "#Monitors Left"
                              << "Main is used";
    QTest::newRow("placement") << "#Placement Corner"
                               << "Centre is used";
    // 90 is the largest variation accepted. 95 is refused altogether, not lowered to 90, and the
    // period is then not varied.
    QTest::newRow("variation too large") << "#PeriodVariation 95"
                                         << "not varied";
    QTest::newRow("variation not a number") << "#PeriodVariation lots"
                                            << "not varied";
    QTest::newRow("hours") << "#ActiveHours 9-17"
                           << "all day";
    QTest::newRow("hours out of range") << "#ActiveHours 09:00-24:30"
                                        << "all day";
    QTest::newRow("days") << "#ActiveDays Mon,Funday"
                          << "every day";
    // The key is there with nothing after it. The space at the end is not part of the line that
    // the notice quotes, which is why the test trims the line before comparing.
    QTest::newRow("no days") << "#ActiveDays "
                             << "every day";
    QTest::newRow("phrase size too small") << "#PhraseSize 4"
                                           << "72 is used";
    QTest::newRow("phrase size not a number") << "#PhraseSize big"
                                              << "72 is used";
    // QColor itself understands names, three digits and eight digits with an alpha. The options
    // file takes six digits alone, so these rows fail if a text is passed straight to QColor.
    QTest::newRow("colour by name") << "#PhraseColour yellow"
                                    << "#ffffff is used";
    QTest::newRow("outline too short") << "#PhraseOutline #12345"
                                       << "#000000 is used";
    QTest::newRow("colour in three digits") << "#PhraseColour #ff0"
                                            << "#ffffff is used";
    QTest::newRow("outline with an alpha") << "#PhraseOutline #80000080"
                                           << "#000000 is used";
}

void ChoicesTest::unknownValuesFallBack()
{
    QFETCH(QString, line);
    QFETCH(QString, noticeSays);
    // After a chosen value, so that falling back is seen to reset it.
    const Options o =
        Options::parse({"#FlashContent Both", "#Monitors All", "#Placement Random", "#PeriodVariation 10",
                        "#ActiveHours 01:00-02:00", "#ActiveDays Tue", "#PhraseSize 30",
                        "#PhraseColour #ff0000", "#PhraseOutline #00ff00", line});
    // One notice, from the last line: the lines before it are all valid. Its number is also
    // checked before the first one is read below.
    QCOMPARE(o.notices.size(), 1);
    // The line as written, then why and what is used instead.
    QVERIFY2(o.notices[0].startsWith(line.trimmed() + " — ") && o.notices[0].contains(noticeSays),
             qPrintable(o.notices[0]));
    // Only what that line set is back to its default.
    Options expected = Options::parse({"#FlashContent Both", "#Monitors All", "#Placement Random",
                                       "#PeriodVariation 10", "#ActiveHours 01:00-02:00", "#ActiveDays Tue",
                                       "#PhraseSize 30", "#PhraseColour #ff0000", "#PhraseOutline #00ff00"});
    const Options defaults;
    // The part before the first space, with its '#', selects which field the expected options put
    // back.
    const QString key = line.section(' ', 0, 0);
    // Just one field of the expected options is reset. Hours and days are told apart, so a bad
    // line for the one must keep what was chosen for the other. The last branch stands for
    // #ActiveDays; a row with a new key needs a branch of its own, or it would be checked as if it
    // were the days.
    if (key == "#FlashContent")
        expected.content = defaults.content;
    else if (key == "#Monitors")
        expected.monitors = defaults.monitors;
    else if (key == "#Placement")
        expected.placement = defaults.placement;
    else if (key == "#PeriodVariation")
        expected.periodVariation = defaults.periodVariation;
    else if (key == "#ActiveHours")
        expected.activeHours.from = expected.activeHours.to = QTime();
    else if (key == "#PhraseSize")
        expected.phraseStyle.pointSize = defaults.phraseStyle.pointSize;
    else if (key == "#PhraseColour")
        expected.phraseStyle.fill = defaults.phraseStyle.fill;
    else if (key == "#PhraseOutline")
        expected.phraseStyle.outline = defaults.phraseStyle.outline;
    else
        expected.activeHours.days = defaults.activeHours.days;
    // Compared as written lines, so a failure can print the whole set and show which option
    // differs.
    QVERIFY2(o.formatLines() == expected.formatLines(), qPrintable(o.formatLines().join(" | ")));
}

namespace {

// A value other than the default for each option, as the file writes it, in the order of the file.
const QList<std::pair<QString, QString>> kSetOptions{
    {"PauseOnFullScreen", "False"}, {"IdleMinutes", "12"},
    {"PauseKey", "Ctrl+Alt+P"},     {"Paused", "2026-12-13T13:00:00Z"},
    {"FlashContent", "Both"},       {"Monitors", "InTurn"},
    {"PeriodVariation", "35"},      {"ActiveHours", "22:00-06:30"},
    {"ActiveDays", "Mon,Fri,Sun"},  {"Placement", "Random"},
    {"PhraseFont", "DejaVu Serif"}, {"PhraseSize", "48"},
    {"PhraseBold", "False"},        {"PhraseColour", "#ffff00"},
    {"PhraseOutline", "#000080"},
};

// Gives the table as lines of the file, "#Key value", in the order of the file. Several tests
// start from these lines, so a changed value in the table has to stay different from the values
// they change it to.
QStringList setOptionLines()
{
    QStringList lines;
    for (const auto &[key, value] : kSetOptions)
        lines << '#' + key + ' ' + value;
    return lines;
}

QString keyOf(const QString &line)
{
    // Takes the part before the first space and drops the '#': "#IdleMinutes 5" gives IdleMinutes.
    // A line without a value, such as "#PauseKey", has no space and is taken whole.
    return line.section(' ', 0, 0).mid(1);
}

} // namespace

// Each row is named after its key, so a failure tells which option it concerns.
void ChoicesTest::everyOptionRoundTrips_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    for (const auto &[key, value] : kSetOptions)
        QTest::newRow(qPrintable(key)) << key << value;
}

// Each option alone set: only its row sees it, its line is written once as it was read, and the
// file it makes reads back the same.
void ChoicesTest::everyOptionRoundTrips()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The lookup gives a null pointer for a key without a row, so it is checked before it is used
    // further down.
    const OptionRow *row = Options::row(key);
    QVERIFY(row);
    const QString line = '#' + key + ' ' + value;
    const Options o = Options::parse({line});
    QVERIFY2(o.notices.isEmpty(), qPrintable(o.notices.join('\n')));
    const Options defaults;
    // Guards the table itself: a value that happens to be the default would make the checks below
    // prove nothing.
    QVERIFY(!(o == defaults));
    for (const OptionRow &r : Options::rows())
        QVERIFY2(r.same(o, defaults) == (r.key != key), qPrintable(r.key));

    const QStringList lines = o.formatLines();
    // The lines of the defaults, with its own in its place, or after them.
    QStringList expected = defaults.formatLines();
    // Four options have a line even at their defaults. Setting IdleMinutes to 12 replaces the
    // second of those lines, while Monitors has no line to replace and its own is added as the
    // fifth.
    const auto own =
        std::find_if(expected.begin(), expected.end(), [&](const QString &l) { return keyOf(l) == key; });
    if (own == expected.end())
        expected << line;
    else
        *own = line;
    QCOMPARE(lines, expected);
    // Reading the written lines must give equal options and writing those the same lines again, so
    // repeated saving does not change the file.
    const Options again = Options::parse(lines);
    QVERIFY(again == o);
    QCOMPARE(again.formatLines(), lines);
    // Just the key is in capitals; the value stays as it was, since the case of a font name or a
    // time has to be kept.
    QVERIFY(Options::parse({'#' + key.toUpper() + ' ' + value}) == o);

    // This option was the only one changed, so resetting it alone must bring the whole set back to
    // the defaults, and its line must go or return to its default text.
    Options reset = o;
    row->reset(reset);
    QVERIFY(reset == defaults);
    QCOMPARE(reset.formatLines(), defaults.formatLines());
}

// Every option set, read in another order and some twice: one line each, the last read, in the file's
// order, then the lines of other keys.
void ChoicesTest::everyKeyWrittenOnce()
{
    // Collects the keys in the order of the rows, and apart from them those whose line is written
    // even at the default.
    QStringList keys, always;
    for (const OptionRow &r : Options::rows()) {
        keys << r.key;
        if (r.alwaysWritten)
            always << r.key;
    }
    QStringList set;
    for (const auto &[key, value] : kSetOptions)
        set << key;
    // Keeps kSetOptions complete: an option added to the rows but not to the table, or put in
    // another place, fails here, and the tests that run through the table cannot pass it by
    // unnoticed.
    QCOMPARE(keys, set);
    QStringList defaultKeys;
    for (const QString &line : Options().formatLines())
        defaultKeys << keyOf(line);
    // A set of defaults writes exactly the options marked alwaysWritten, in the order of the rows.
    QCOMPARE(defaultKeys, always);

    // A reversed copy comes first among the full sets, so the order in which keys are first met
    // differs from the order in which they are written.
    QStringList lines = setOptionLines();
    std::reverse(lines.begin(), lines.end());
    // IdleMinutes is read three times, as 3, 12 and 12, and the last one counts. The two unknown
    // lines stand at opposite ends of the input, with all the known ones between them.
    const QStringList read = QStringList{"#IdleMinutes 3", "#Monitors All", "#PhraseSize 30", "#Later one"} +
                             lines + setOptionLines() + QStringList{"#Later two"};
    const Options o = Options::parse(read);
    QVERIFY2(o.notices.isEmpty(), qPrintable(o.notices.join('\n')));
    // Each known key has one line in the order of the file, and the unknown ones come after them
    // in the order they were read.
    QCOMPARE(o.formatLines(), (setOptionLines() + QStringList{"#Later one", "#Later two"}));
}

// Has one row for each field and not for each option: some options cover two fields, and some
// fields belong to no option. Each change has to differ from the value in kSetOptions, such as 13
// against 12 idle minutes.
void ChoicesTest::everyFieldCompared_data()
{
    QTest::addColumn<QString>("key"); // the option whose row compares it; "" for none
    QTest::addColumn<std::function<void(Options &)>>("change");
    // The parameter type turns each lambda into the std::function the column was declared with;
    // streaming the lambda itself would not match the column's type.
    const auto add = [](const char *field, const QString &key, std::function<void(Options &)> change) {
        QTest::newRow(field) << key << change;
    };
    add("pauseOnFullScreen", "PauseOnFullScreen", [](Options &x) { x.pauseOnFullScreen = true; });
    add("idleMinutes", "IdleMinutes", [](Options &x) { x.idleMinutes = 13; });
    add("pauseKey", "PauseKey", [](Options &x) { x.pauseKey = "Ctrl+Alt+Q"; });
    add("paused", "Paused", [](Options &x) { x.paused = false; });
    // The option Paused is either a yes or no or a time at which the pause ends, so two fields
    // share its row and both have to count in its comparison.
    add("pausedUntil", "Paused", [](Options &x) { x.pausedUntil = x.pausedUntil.addSecs(60); });
    add("content", "FlashContent", [](Options &x) { x.content = FlashContent::Words; });
    add("monitors", "Monitors", [](Options &x) { x.monitors = MonitorMode::Random; });
    add("periodVariation", "PeriodVariation", [](Options &x) { x.periodVariation = 36; });
    add("activeHours.from", "ActiveHours", [](Options &x) { x.activeHours.from = QTime(21, 0); });
    add("activeHours.to", "ActiveHours", [](Options &x) { x.activeHours.to = QTime(7, 0); });
    // Days are a field of the same object as the hours but have an option of their own, so the
    // ActiveHours row must not see this change.
    add("activeHours.days", "ActiveDays", [](Options &x) { x.activeHours.days = 1; });
    add("placement", "Placement", [](Options &x) { x.placement = PlacementMode::Centre; });
    add("phraseStyle.family", "PhraseFont", [](Options &x) { x.phraseStyle.family = "DejaVu Sans"; });
    add("phraseStyle.pointSize", "PhraseSize", [](Options &x) { x.phraseStyle.pointSize = 49; });
    add("phraseStyle.bold", "PhraseBold", [](Options &x) { x.phraseStyle.bold = true; });
    add("phraseStyle.fill", "PhraseColour", [](Options &x) { x.phraseStyle.fill = Qt::red; });
    add("phraseStyle.outline", "PhraseOutline", [](Options &x) { x.phraseStyle.outline = Qt::blue; });
    // The scale has no line in the file, so no row may report it, yet two sets of options that
    // differ in it are not equal. The other lines in the next row are the same kind of case.
    add("phraseStyle.scale", "", [](Options &x) { x.phraseStyle.scale = 2; });
    add("otherLines", "", [](Options &x) { x.otherLines << "#Later two"; });
}

// A change to any one field, from options all set, is a difference, seen by its own row alone.
void ChoicesTest::everyFieldCompared()
{
    QFETCH(QString, key);
    QFETCH(std::function<void(Options &)>, change);
    // One unknown line is included, so the other lines are not empty at the start either.
    const Options o = Options::parse(setOptionLines() + QStringList{"#Later one"});
    Options changed = o;
    change(changed);
    QVERIFY(!(changed == o));
    // A row must see a difference exactly when the key is its own. With an empty key that holds
    // for no row, so each of them has to report the options as the same.
    for (const OptionRow &r : Options::rows())
        QVERIFY2(r.same(changed, o) == (r.key != key), qPrintable(r.key));
}

// The options of a few values offer each of them once, in the order the file names them, each with a
// name of its own.
void ChoicesTest::choicesAreTheirValues()
{
    struct Choices
    {
        // The names come from choiceNames, which is picked by the type of the value passed in, and
        // the function reads the matching field as a plain number that can be compared with the
        // one offered.
        QString key;
        QStringList names;
        std::function<int(const Options &)> number;
    };
    const QList<Choices> values{
        {"FlashContent", choiceNames(FlashContent()), [](const Options &o) { return int(o.content); }},
        {"Monitors", choiceNames(MonitorMode()), [](const Options &o) { return int(o.monitors); }},
        {"Placement", choiceNames(PlacementMode()), [](const Options &o) { return int(o.placement); }},
    };
    // Gathers the options that have a list of choices, to make sure that the three described above
    // are all of them and in the same order; one added later fails here until it is described too.
    QStringList withChoices, keys;
    for (const OptionRow &r : Options::rows())
        if (r.choiceCount > 0)
            withChoices << r.key;
    for (const Choices &c : values)
        keys << c.key;
    QCOMPARE(withChoices, keys);
    for (const Choices &c : values) {
        const OptionRow *row = Options::row(c.key);
        // Checked before the pointer is used in the loop that follows.
        QVERIFY(row);
        QList<int> offered, numbers;
        QSet<QString> labels;
        for (const OptionChoice &choice : row->choiceList()) {
            offered << choice.value;
            // A null label and an empty one are both refused, as either would leave a choice
            // without a name on the screen.
            QVERIFY2(choice.label && *choice.label, qPrintable(c.key));
            labels.insert(QString::fromUtf8(choice.label));
        }
        // Sends each name through the reader and the writer and notes the number it stands for.
        // This ties the three together: the name in the file, the value of the field and the entry
        // offered.
        for (const QString &name : c.names) {
            const Options o = Options::parse({'#' + c.key + ' ' + name});
            QVERIFY2(o.notices.isEmpty(), qPrintable(o.notices.join('\n')));
            QCOMPARE(row->write(o), name);
            numbers << c.number(o);
        }
        // Compares values and order at once: a choice left out, offered twice or out of place
        // makes the lists differ.
        QCOMPARE(offered, numbers);
        // The labels are in a set, so two equal ones count once and its size falls short of the
        // number of values.
        QCOMPARE(labels.size(), numbers.size());
    }
}

// Runs with a QCoreApplication, so no display is needed; a test that opens a window would need
// another main. The generated file included after it holds the meta-object code, needed here
// because the Q_OBJECT class stands in this source file and not in a header.
QTEST_GUILESS_MAIN(ChoicesTest)
#include "tst_choices.moc"
