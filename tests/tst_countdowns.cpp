// The precise countdowns behind the period and the on-screen time: never early, kept to their grid,
// varied periods drawn anew, forewarnings.

#include "core/ModeTimer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace vantrel;

namespace {

// A plain event loop (QTest's waiting sleeps between rounds and would make every timer late), run
// until `done`, or ten seconds on a stalled machine.
template <typename Done> void runUntil(Done done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class CountdownsTest : public QObject
{
    Q_OBJECT
private slots:
    void preciseCountdownsNeverEndEarly();
    void repeatingCountdownKeepsToItsGrid();
    void variedCountdownsAreDrawnAnewEachTime();
};

void CountdownsTest::preciseCountdownsNeverEndEarly()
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
    // Until every countdown has ended.
    runUntil([&] {
        return !times("single").isEmpty() && !times("backdated").isEmpty() && !times("once").isEmpty() &&
               !times("shortened").isEmpty() && times("repeating").size() >= 4 &&
               times("warned").size() >= 3 && !times("hurried").isEmpty() && !times("pressed").isEmpty();
    });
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

// A repeating countdown that ends late keeps to its grid: the next deadline is one period after the
// last deadline, not after the late end. Read from the timer itself, so only a stall of a whole period
// could blur it.
void CountdownsTest::repeatingCountdownKeepsToItsGrid()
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
        runUntil([&] { return ends.size() >= 2; });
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
void CountdownsTest::variedCountdownsAreDrawnAnewEachTime()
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

QTEST_MAIN(CountdownsTest)
#include "tst_countdowns.moc"
