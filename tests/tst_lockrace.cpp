// A lock that comes at the moment of a flash: the real program flashes a red square every 5 s while
// this test maps a locker's window (an override-redirect window over the whole screen) at a chosen
// moment from 60 ms before a flash is due to 60 ms after it, one trial per flash. A lock seen before
// the flash is due holds that flash back; a picture on the screen when the lock comes goes at once.
// The probe at the picture's centre and the program's own log must agree. Prints how long a picture
// stayed over the lock. Run it through e2e/with-desktop.sh --size 1024x768; VANTREL_LOCK_TRIALS sets
// how many flashes are tried (12 unless told).
#include "support/ProgramUnderTest.h"
#include "support/ScreenProbe.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <ctime>

using namespace vantrel;
using test::ScreenProbe;

namespace {

const QColor kRed(255, 0, 0);
const QColor kLock(64, 64, 64);
constexpr int kX = 512, kY = 384;
constexpr qint64 kPeriodMs = 5000;
constexpr qint64 kOnscreenMs = 50;

QByteArray settings()
{
    return "#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 5000\n#Darkness 255\n"
           "#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n";
}

// Sleeps, then spins, until the wall clock reads `epochMs`.
void waitUntil(qint64 epochMs)
{
    for (qint64 left; (left = epochMs - QDateTime::currentMSecsSinceEpoch()) > 0;) {
        if (left > 3) {
            const timespec nap{0, long(left - 2) * 1'000'000};
            nanosleep(&nap, nullptr);
        }
    }
}

struct Event
{
    qint64 ms;
    QString what; // " red.png", "\ttaken down early", "\tskipped locked"
};

QList<Event> events(const test::ProgramUnderTest &program)
{
    QList<Event> out;
    for (const QString &line : program.flashEvents()) {
        const int cut = int(line.indexOf(QRegularExpression("[ \t]")));
        if (cut > 0)
            out.append({line.left(cut).toLongLong(), line.mid(cut)});
    }
    return out;
}

} // namespace

class LockRaceTest : public QObject
{
    Q_OBJECT
private slots:
    void lockAroundTheFlash();
};

void LockRaceTest::lockAroundTheFlash()
{
    ScreenProbe probe;
    QVERIFY2(probe.ok(), "no X display");
    QCOMPARE(probe.width(), 1024);
    const int asked = qEnvironmentVariableIntValue("VANTREL_LOCK_TRIALS");
    const int trials = asked >= 2 ? asked : 12;

    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(kRed);
    test::ProgramUnderTest program;
    program.start(settings(), "red.png\t1\n", {{"red.png", red}}, "#IdleMinutes 0\n");
    QTRY_VERIFY_WITH_TIMEOUT(probe.windowNamed("Vantrel"), 20000);

    // The flashes' grid, from the first three: each came a little after it was due, never before.
    QTRY_VERIFY_WITH_TIMEOUT(program.flashLog().size() >= 3, int(5 * kPeriodMs));
    const QList<Event> first = events(program);
    qint64 grid = first.first().ms;
    for (int k = 0; k < 3; ++k)
        grid = std::min(grid, first[k].ms - k * kPeriodMs);

    struct Trial
    {
        qint64 due, offset, mapMs;
        double overMs; // how long a picture stayed over the lock after its map, 0 if none
    };
    QList<Trial> done;
    const auto tryLockAt = [&](qint64 due, qint64 offset) {
        waitUntil(due + offset);
        const unsigned long lock = probe.makeWindow(
            0, 0, 1024, 768, {true, false, false, false, kLock, QStringLiteral("test lock")});
        const double mapped = probe.nowMs();
        const qint64 mapMs = QDateTime::currentMSecsSinceEpoch();
        // Long enough for a picture that came just before to have had its whole time, and held until
        // past the flash's time however early it came.
        const double untilAfterDue = double(due - mapMs) + 2.0 * kOnscreenMs + 100;
        const auto seen = probe.watchFor(kX, kY, kRed, 1, std::max(2.0 * kOnscreenMs + 100, untilAfterDue));
        probe.destroyWindow(lock);
        double over = 0;
        for (const auto &f : seen)
            over = std::max(over, f.lastOnMs - mapped);
        done.append({due, offset, mapMs, over});
    };
    qint64 due = grid + ((QDateTime::currentMSecsSinceEpoch() - grid) / kPeriodMs + 1) * kPeriodMs;
    for (int i = 0; i < trials; ++i, due += kPeriodMs)
        tryLockAt(due, -60 + 120 * i / (trials - 1));
    // What the program logged for a trial's flash: anything before the next one is due. A busy machine
    // can hold its event loop well past the picture's 50 ms, and the lock is then handled first and
    // logged late. Once the program has logged something past the last trial's window (the flash
    // after it), all it will say of the trials is in.
    const auto logged = [&](const QString &what, const Trial &t) -> qint64 {
        for (const Event &e : events(program))
            if (e.what == what && e.ms >= t.due - 5 && e.ms <= t.due + kPeriodMs / 2)
                return e.ms;
        return -1;
    };
    const auto waitForTheLog = [&] {
        const qint64 end = done.last().due + kPeriodMs / 2;
        return QTest::qWaitFor([&] { return !events(program).isEmpty() && events(program).last().ms > end; },
                               int(3 * kPeriodMs));
    };
    QVERIFY(waitForTheLog());
    // A lock that comes while the picture is up takes it down. On a busy machine the program may hear
    // of it only after the picture's own end (the lock, mapped above, hid it meanwhile): then locks are
    // tried a few milliseconds into more flashes until one is.
    const auto anyTakenDown = [&] {
        return std::any_of(done.begin(), done.end(),
                           [&](const Trial &t) { return logged("\ttaken down early", t) >= 0; });
    };
    for (int more = 0; more < 10 && !anyTakenDown(); ++more) {
        due = done.last().due + kPeriodMs;
        tryLockAt(due, 5);
        QVERIFY(waitForTheLog());
    }
    // Likewise a lock well before a flash: on a busy machine the lock itself may be mapped late, too
    // close to the flash to count as early. Each try comes earlier, up to about a second before: a
    // starved test process may wake and map its lock hundreds of milliseconds after it meant to.
    const auto anyEarly = [&] {
        return std::any_of(done.begin(), done.end(), [](const Trial &t) { return t.mapMs <= t.due - 10; });
    };
    for (int more = 0; more < 10 && !anyEarly(); ++more) {
        due = done.last().due + kPeriodMs;
        tryLockAt(due, -60 * (qint64(1) << std::min(more, 4)));
        QVERIFY(waitForTheLog());
    }

    // The program's word on each flash tried.
    QList<double> overs;
    int heldBack = 0, takenDown = 0;
    for (const Trial &t : done) {
        const qint64 shownAt = logged(" red.png", t);
        const bool shown = shownAt >= 0;
        const bool skipped = logged("\tskipped locked", t) >= 0;
        const bool down = logged("\ttaken down early", t) >= 0;
        const QString what =
            QStringLiteral("lock at %1 ms from the flash: shown %2, skipped %3, taken down %4, "
                           "over the lock %5 ms")
                .arg(t.offset)
                .arg(shown)
                .arg(skipped)
                .arg(down)
                .arg(t.overMs, 0, 'f', 1);
        qInfo("%s", qPrintable(what));
        // Locked well before it was due: that flash was held back, and nothing showed.
        if (t.mapMs <= t.due - 10) {
            QVERIFY2(skipped && !shown && t.overMs == 0, qPrintable(what));
            ++heldBack;
        }
        // A picture seen over the lock for half its time or more (longer than a busy compositor takes
        // to draw the lock above it) was one the program had to take down, and did.
        if (t.overMs >= kOnscreenMs / 2)
            QVERIFY2(shown && down, qPrintable(what));
        if (t.overMs > 0) {
            QVERIFY2(shown, qPrintable(what));
            overs.append(t.overMs);
        }
        takenDown += down ? 1 : 0;
    }
    std::sort(overs.begin(), overs.end());
    qInfo("%d trials: %d held back, %d taken down; a picture seen over the lock in %d (median %.1f ms, "
          "longest %.1f ms after its map)",
          int(done.size()), heldBack, takenDown, int(overs.size()),
          overs.isEmpty() ? 0.0 : overs[overs.size() / 2], overs.isEmpty() ? 0.0 : overs.last());
    QVERIFY(heldBack > 0);
    QVERIFY2(takenDown > 0, "no lock during a picture took it down");
}

QTEST_MAIN(LockRaceTest)
#include "tst_lockrace.moc"
