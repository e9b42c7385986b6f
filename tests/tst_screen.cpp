// The real program on a real X screen (Xvfb, openbox, with or without a compositor), watched from
// outside: where each flash lands, how it blends with what lies below, that it goes again, and that
// the window holding the keyboard focus keeps it. Run it through e2e/with-desktop.sh.
// VANTREL_TEST_SCALE runs the program under that QT_SCALE_FACTOR; on a 3840-pixel-wide screen split
// in two monitors (with-desktop.sh --two-monitors) only the two-monitor case runs. The refresh rates
// the program reads of the X server are read here in the test's own process.
#include "overlay/ScreenWatch.h"
#include "support/NamedTests.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenProbe.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <csignal>
#include <memory>

using namespace vantrel;
using test::ScreenProbe;

namespace {

const QColor kBackground(128, 128, 128);
constexpr qint64 kPeriodMs = 5000;
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kYellow(255, 255, 0), kMagenta(255, 0, 255),
    kCyan(0, 255, 255);

// A picture in two halves: top and bottom, or left and right.
QImage halves(int w, int h, QColor first, QColor second, bool vertical)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(first);
    QPainter p(&image);
    if (vertical)
        p.fillRect(0, h / 2, w, h - h / 2, second);
    else
        p.fillRect(w / 2, 0, w - w / 2, h, second);
    return image;
}

QString scale()
{
    return QString::fromLocal8Bit(qgetenv("VANTREL_TEST_SCALE"));
}

struct Program : test::ProgramUnderTest
{
    Program()
    {
        if (!scale().isEmpty())
            env.insert("QT_SCALE_FACTOR", scale());
    }
};

bool wideScreen(const ScreenProbe &probe)
{
    return probe.width() == 3840;
}

// Scaled up, the control panel would cover the places probed: it starts minimised then.
QByteArray settings(int darkness, bool fill)
{
    return QStringLiteral("#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes %4\n#Darkness %1\n"
                          "#MyMode ListOrder\n#MyAutoMin %3\n#FillScreen %2\n")
        .arg(darkness)
        .arg(fill ? "True" : "False")
        .arg(scale().isEmpty() ? "False" : "True")
        .arg(kPeriodMs)
        .toUtf8();
}

QString describe(const QVector<ScreenProbe::Run> &runs)
{
    QStringList parts;
    for (const auto &r : runs)
        parts << QStringLiteral("%1-%2:%3,%4,%5")
                     .arg(r.start)
                     .arg(r.end)
                     .arg(r.colour.red())
                     .arg(r.colour.green())
                     .arg(r.colour.blue());
    return parts.join(' ');
}

// The run of `colour` along a strip, or an empty run.
ScreenProbe::Run runOf(const QVector<ScreenProbe::Run> &runs, QColor colour, int tolerance = 6)
{
    for (const auto &r : runs)
        if (test::closeTo(r.colour, colour, tolerance))
            return r;
    return {-1, -1, {}};
}

// When the program says it put up its last picture, in ms since the epoch; 0 before any.
qint64 shownAtMs(const test::ProgramUnderTest &program)
{
    const QStringList log = program.flashLog();
    return log.isEmpty() ? 0 : log.last().section(' ', 0, 0).toLongLong();
}

// Blending `top` at alpha/255 over `below`.
QColor blend(QColor top, QColor below, int alpha)
{
    const auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                  mix(top.blue(), below.blue()));
}

// Runs xrandr, its output into `out` when given; what went wrong is in the test's log.
bool xrandr(const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start("xrandr", args);
    const bool ok = p.waitForFinished(10000) && p.exitCode() == 0;
    if (out)
        *out = p.readAllStandardOutput();
    if (!ok)
        qWarning().noquote() << "xrandr" << args.join(' ') << p.readAllStandardError();
    return ok;
}

bool movePointer(int x, int y)
{
    QProcess p;
    p.start("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

} // namespace

class ScreenTest : public QObject
{
    Q_OBJECT
public:
    // The functions named on the command line.
    QStringList named;

private slots:
    void initTestCase();
    void naturalSizeCentredAndHalfDark();
    void fillScreenCutsEquallyAtBothEdges();
    void onTheMainMonitorOfTwo();
    void followsThePointerToItsMonitor();
    void takesTheMonitorsInTurn();
    void picturesAndPhrasesEachTakeTheMonitorsInTurn();
    void goesWhereTheActiveWindowIs();
    void everyMonitorAtOnce();
    void fullScreenSparesOnlyItsMonitor_data();
    void fullScreenSparesOnlyItsMonitor();
    void randomPlacesStayOnTheScreen();
    void phraseAtTheCentreInItsColours();
    void monitorsComeAndGo();
    void inTurnTakesMonitorsThatComeAndGo();
    void watchTellsEachNewLayout();
    void bigPictureStaysOnItsMonitorInTurn();
    void placementAtOddScales();
    void refreshRateOfTheModeShown();
    void damagedMessageOnceLeavesTheFocus();
    // Stops the compositor, so it runs last.
    void overlayGoesWhenTheCompositorStops();

private:
    // Waits for the control panel, then gives the focus to a window of the probe's own.
    unsigned long focusAway();
    // The first flash seen at (x, y) of those the program showed after the next one once it had shown
    // `shown`: that next one may have been made for the screens before a change, the one after it not.
    QVector<ScreenProbe::Flash> madeAfter(const Program &program, int shown, int x, int y);

    ScreenProbe m_probe;
    // When focusAway saw the control panel settled, on the probe's clock: the flash timer was running.
    double m_panelUpMs = 0;
};

void ScreenTest::initTestCase()
{
    QVERIFY2(m_probe.ok(), "no X display");
    QVERIFY(!qgetenv("VANTREL_BINARY").isEmpty());
    // The desktop is the one asked for: with-desktop.sh says whether it started a compositor.
    const bool wanted = qgetenv("VANTREL_DESKTOP_COMPOSITOR") != "none";
    QTRY_COMPARE_WITH_TIMEOUT(m_probe.compositorRunning(), wanted, 10000);
    if (wideScreen(m_probe) || m_probe.width() == 2400 || m_probe.width() == 1366 || m_probe.width() == 3000)
        return;
    QCOMPARE(m_probe.width(), 1440);
    QCOMPARE(m_probe.height(), 878);
    QVERIFY(test::closeTo(m_probe.pixel(720, 439), kBackground, 0));
}

unsigned long ScreenTest::focusAway()
{
    // The control panel settles first, active or, started minimised (scaled up), iconic: an
    // activation of its own still on its way would take the focus back from the window made next,
    // and a panel not yet minimised would cover the places probed.
    const bool minimised = !scale().isEmpty();
    QElapsedTimer t;
    t.start();
    while ((minimised ? !m_probe.iconic("Vantrel") : m_probe.activeWindowTitle() != "Vantrel") &&
           t.elapsed() < 20000)
        QTest::qWait(20);
    m_panelUpMs = m_probe.nowMs();
    // The window manager may still be drawing the minimising: the places probed show the desktop first.
    while (minimised && t.elapsed() < 25000 &&
           !(test::closeTo(m_probe.pixel(720, 439), kBackground, 0) &&
             test::closeTo(m_probe.pixel(600, 600), kBackground, 0)))
        QTest::qWait(20);
    const unsigned long window = m_probe.makeFocusedWindow(1100, 700, 300, 150, kCyan);
    t.restart();
    while (m_probe.focus() != window && t.elapsed() < 5000)
        QTest::qWait(20);
    return window;
}

QVector<ScreenProbe::Flash> ScreenTest::madeAfter(const Program &program, int shown, int x, int y)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const auto seen = m_probe.watch(x, y, kBackground, 1, double(60000 - t.elapsed()));
        // Logged as it reached the screen, so in the log by the time the probe has seen it go.
        if (seen.isEmpty() || program.flashLog().size() >= shown + 2)
            return seen;
    }
    return {};
}

void ScreenTest::naturalSizeCentredAndHalfDark()
{
    if (wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("the two-monitor desktop");
    Program program;
    const double started = m_probe.nowMs();
    program.start(settings(128, false), "red.png\t1\n*Odd sizes\t2\ngreen.png\t1\n",
                  {{"red.png", halves(300, 200, kRed, kRed, true)},
                   {"green.png", halves(201, 101, kGreen, kGreen, true)}});
    const unsigned long focused = focusAway();
    QCOMPARE(m_probe.focus(), focused);

    const auto flashes = m_probe.watch(720, 439, kBackground, 2, 45000);
    // What the program says it showed, against what was seen: tells a missed flash from a missing one.
    const QString presented = program.flashLog().join(" | ");
    QVERIFY2(flashes.size() == 2,
             qPrintable("seen " + QString::number(flashes.size()) + ", shown: " + presented));
    QVERIFY2(program.flashLog().size() >= 2 && program.flashLog()[0].endsWith(" red.png") &&
                 program.flashLog()[1].endsWith(" green.png"),
             qPrintable(presented));

    // The first flash comes one period after start-up: not at once (the program cannot flash before it
    // was started), nor a period later (its panel was up, so its timer running, a period before).
    const double first = flashes[0].onMs - started;
    QVERIFY2(first > 4500, qPrintable(QString::number(first)));
    QVERIFY2(flashes[0].onMs - m_panelUpMs < 7500,
             qPrintable(QString::number(flashes[0].onMs - m_panelUpMs) + " ms after the panel"));
    QVERIFY2(flashes[1].onMs - flashes[0].onMs > 4500, "flashes closer than the period");

    // Half of what lies below shows through a darkness of 128.
    const QColor halfRed = blend(kRed, kBackground, 128);
    QVERIFY2(test::closeTo(flashes[0].colour, halfRed, 4), qPrintable(describe(flashes[0].row)));

    // 300 x 200 centred in 1440 x 878: left 570, top 339.
    const auto row = runOf(flashes[0].row, halfRed);
    const auto column = runOf(flashes[0].column, halfRed);
    QVERIFY2(row.start == 570 && row.end == 869, qPrintable(describe(flashes[0].row)));
    QVERIFY2(column.start == 339 && column.end == 538, qPrintable(describe(flashes[0].column)));

    // 201 x 101: left trunc(1239 / 2) = 619, top trunc(777 / 2) = 388.
    const QColor halfGreen = blend(kGreen, kBackground, 128);
    const auto row2 = runOf(flashes[1].row, halfGreen);
    const auto column2 = runOf(flashes[1].column, halfGreen);
    QVERIFY2(row2.start == 619 && row2.end == 819, qPrintable(describe(flashes[1].row)));
    QVERIFY2(column2.start == 388 && column2.end == 488, qPrintable(describe(flashes[1].column)));

    for (const auto &f : flashes) {
        // Gone again after about the on-screen time: seen last that soon after it was seen first (a
        // starved probe may see it go late, but cannot see it there late).
        QVERIFY2(f.offMs > 0 && f.lastOnMs - f.onMs < 500, qPrintable(QString::number(f.lastOnMs - f.onMs)));
        QCOMPARE(f.focusDuring, focused);
        QCOMPARE(f.focusAfter, focused);
    }
    QVERIFY(test::closeTo(m_probe.pixel(720, 439), kBackground, 0));
}

void ScreenTest::fillScreenCutsEquallyAtBothEdges()
{
    if (wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("the two-monitor desktop");
    Program program;
    program.start(settings(255, true), "landscape.png\t1\nportrait.png\t1\n",
                  {{"landscape.png", halves(800, 600, kGreen, kYellow, true)},
                   {"portrait.png", halves(600, 800, kRed, kMagenta, false)}});
    const unsigned long focused = focusAway();
    QCOMPARE(m_probe.focus(), focused);

    const auto flashes = m_probe.watch(600, 600, kBackground, 2, 45000);
    QCOMPARE(flashes.size(), 2);

    // 800 x 600 on 1440 x 878: scale 1.8, 1440 x 1080 at top -101, so the halves meet at 540 - 101.
    QVERIFY2(flashes[0].colour == kYellow,
             qPrintable(describe(flashes[0].row) + " / " + describe(flashes[0].column)));
    const auto green = runOf(flashes[0].column, kGreen);
    const auto yellow = runOf(flashes[0].column, kYellow);
    QVERIFY2(green.start == 0 && std::abs(green.end - 438) <= 1, qPrintable(describe(flashes[0].column)));
    QVERIFY2(yellow.end == 877 && std::abs(yellow.start - 439) <= 1, qPrintable(describe(flashes[0].column)));
    const auto across = runOf(flashes[0].row, kYellow);
    QVERIFY2(across.start == 0 && across.end == 1439, qPrintable(describe(flashes[0].row)));

    // 600 x 800: scale 1.0975, 658 x 877 (not 878) at left 390; the halves meet at 390 + 329.
    QVERIFY2(flashes[1].colour == kRed,
             qPrintable(describe(flashes[1].row) + " / " + describe(flashes[1].column)));
    const auto red = runOf(flashes[1].row, kRed);
    const auto magenta = runOf(flashes[1].row, kMagenta);
    QVERIFY2(red.start == 390 && std::abs(red.end - 718) <= 1, qPrintable(describe(flashes[1].row)));
    QVERIFY2(magenta.end == 1047 && std::abs(magenta.start - 719) <= 1, qPrintable(describe(flashes[1].row)));
    const auto tall = runOf(flashes[1].column, kRed);
    QVERIFY2(tall.start == 0 && tall.end == 876, qPrintable(describe(flashes[1].column)));

    for (const auto &f : flashes) {
        QVERIFY2(f.offMs > 0 && f.lastOnMs - f.onMs < 500, qPrintable(QString::number(f.lastOnMs - f.onMs)));
        QCOMPARE(f.focusDuring, focused);
        QCOMPARE(f.focusAfter, focused);
    }
}

// Primary monitor on the right at +1920+0: the picture is centred there, the left one never changes.
void ScreenTest::onTheMainMonitorOfTwo()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}});
    focusAway();

    const auto flashes = m_probe.watch(2880, 540, kBackground, 1, 45000);
    QCOMPARE(flashes.size(), 1);
    QCOMPARE(flashes[0].colour, kRed);
    // 300 x 200 centred in 1920 x 1080 from x 1920: left 1920 + 810, top 440.
    const auto row = runOf(flashes[0].row, kRed);
    const auto column = runOf(flashes[0].column, kRed);
    QVERIFY2(row.start == 2730 && row.end == 3029, qPrintable(describe(flashes[0].row)));
    QVERIFY2(column.start == 440 && column.end == 639, qPrintable(describe(flashes[0].column)));
    const auto left = runOf(flashes[0].row, kBackground, 0);
    QVERIFY2(left.start == 0 && left.end >= 1919, qPrintable(describe(flashes[0].row)));
}

// Asked to flash on the monitor under the pointer: centred on the left monitor while the pointer is
// there, on the right (main) one once xdotool has moved it there.
void ScreenTest::followsThePointerToItsMonitor()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    QVERIFY(movePointer(400, 900));
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#Monitors Pointer\n");
    focusAway();
    QVERIFY(movePointer(400, 900));

    // 300 x 200 centred in the left 1920 x 1080: left 810, top 440.
    auto flashes = m_probe.watch(960, 540, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    auto row = runOf(flashes[0].row, kRed);
    QVERIFY2(row.start == 810 && row.end == 1109, qPrintable(describe(flashes[0].row)));
    QVERIFY2(runOf(flashes[0].column, kRed).start == 440, qPrintable(describe(flashes[0].column)));

    QVERIFY(movePointer(3500, 200));
    flashes = m_probe.watch(2880, 540, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    row = runOf(flashes[0].row, kRed);
    QVERIFY2(row.start == 2730 && row.end == 3029, qPrintable(describe(flashes[0].row)));
    // Nothing of it on the left monitor: the row is the desktop up to the right one.
    QVERIFY2(runOf(flashes[0].row, kBackground, 0).end >= 1919, qPrintable(describe(flashes[0].row)));
}

// Each monitor in turn: the main (right) one first, then the left one, then the main one again. The
// flash log says which picture came when; the probe sees where.
void ScreenTest::takesTheMonitorsInTurn()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    Program program;
    program.start(settings(255, false), "red.png\t1\ngreen.png\t1\n",
                  {{"red.png", halves(300, 200, kRed, kRed, true)},
                   {"green.png", halves(300, 200, kGreen, kGreen, true)}},
                  "#Monitors InTurn\n");
    focusAway();
    // In list order red, green, red…: red always on the main monitor, green always on the left one.
    auto flashes = m_probe.watch(2880, 540, kBackground, 2, 45000);
    QVERIFY2(flashes.size() == 2, qPrintable(program.flashEvents().join(" | ")));
    for (const auto &f : flashes)
        QVERIFY2(f.colour == kRed, qPrintable(describe(f.row)));
    flashes = m_probe.watch(960, 540, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    QCOMPARE(flashes[0].colour, kGreen);
    const auto row = runOf(flashes[0].row, kGreen);
    QVERIFY2(row.start == 810 && row.end == 1109, qPrintable(describe(flashes[0].row)));
}

// Pictures and phrases both, on each monitor in turn: each kind takes the monitors in turn of its own,
// so neither keeps to one monitor. Alternating kinds over a single turn of monitors would send every
// picture to one monitor and every phrase to the other. Both monitors' centres are sampled at once;
// the colour there tells the kind, and must be the kind the log gives for that flash.
void ScreenTest::picturesAndPhrasesEachTakeTheMonitorsInTurn()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    Program program;
    test::writeFile(program.home.filePath(".config/vantrelwords.txt"), "\u2588\t1\n");
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#FlashContent Both\n#Monitors InTurn\n#PhraseColour #ffff00\n#PhraseOutline #0000ff\n");
    focusAway();

    // Pictures and phrases as the program put them up, each "<ms since the epoch> <what>".
    const auto shown = [&] {
        QStringList flashes;
        for (const QString &line : program.flashEvents())
            if (!line.contains('\t') || line.contains(QLatin1String("\tphrase ")))
                flashes << line;
        return flashes;
    };
    const auto loggedAt = [](const QString &line) {
        return line.section(QRegularExpression("[ \t]"), 0, 0).toLongLong();
    };
    constexpr int kFlashes = 8;                  // each kind four times, so each kind on each monitor twice
    const std::array<int, 2> centres{960, 2880}; // the left monitor's, the main one's; y 540
    struct Seen
    {
        int monitor;
        QColor colour;
        qint64 atMs; // since the epoch
    };
    QVector<Seen> seen;
    std::array<bool, 2> on{false, false};
    QStringList log;
    QElapsedTimer t, sinceLogRead;
    t.start();
    sinceLogRead.start();
    while (t.elapsed() < 120000 && program.process.state() == QProcess::Running) {
        for (int m = 0; m < 2; ++m) {
            const QColor c = m_probe.pixel(centres[m], 540);
            const bool differs = !test::closeTo(c, kBackground, 2);
            if (differs && !on[m])
                seen.append({m, c, QDateTime::currentMSecsSinceEpoch()});
            on[m] = differs;
        }
        if (!on[0] && !on[1] && sinceLogRead.elapsed() >= 100) {
            sinceLogRead.restart();
            log = shown();
            // Done once every flash logged was seen go, or one logged was never seen for a while.
            if (log.size() >= kFlashes &&
                (seen.size() >= kFlashes ||
                 QDateTime::currentMSecsSinceEpoch() - loggedAt(log[kFlashes - 1]) > 3000))
                break;
        }
        QTest::qSleep(1);
    }
    log = shown();

    QStringList report;
    std::array<std::array<int, 2>, 2> kinds{}; // [monitor][phrase]
    for (const Seen &s : seen) {
        // The logged flash it was: the one logged nearest to it, flashes being a period apart.
        QString entry;
        qint64 nearest = kPeriodMs / 2;
        for (const QString &line : log) {
            const qint64 apart = qAbs(loggedAt(line) - s.atMs);
            if (apart < nearest) {
                nearest = apart;
                entry = line;
            }
        }
        const bool phrase = entry.contains(QLatin1String("\tphrase "));
        report << QStringLiteral("%1 %2,%3,%4 as logged: %5")
                      .arg(s.monitor == 0 ? "left" : "main")
                      .arg(s.colour.red())
                      .arg(s.colour.green())
                      .arg(s.colour.blue())
                      .arg(entry.isEmpty() ? "nothing"
                           : phrase        ? "phrase"
                                           : "picture");
        const QString what = report.join(" | ");
        QVERIFY2(!entry.isEmpty(), qPrintable(what));
        QVERIFY2(test::closeTo(s.colour, phrase ? kYellow : kRed, 4), qPrintable(what));
        ++kinds[std::size_t(s.monitor)][phrase ? 1 : 0];
    }
    const QString what = report.join(" | ") + " / logged " + QString::number(log.size());
    QVERIFY2(log.size() >= kFlashes, qPrintable(what));
    for (const auto &monitor : kinds)
        QVERIFY2(monitor[0] >= 1 && monitor[1] >= 1, qPrintable(what));
}

// The monitor of the active window: the left one while a window there has the focus, the right one
// once a window there has it.
void ScreenTest::goesWhereTheActiveWindowIs()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#Monitors Active\n");
    focusAway(); // a window of the probe's own on the left monitor
    auto flashes = m_probe.watch(960, 540, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    QVERIFY2(runOf(flashes[0].row, kRed).start == 810, qPrintable(describe(flashes[0].row)));

    const unsigned long right = m_probe.makeFocusedWindow(3000, 800, 300, 150, kCyan);
    QTRY_COMPARE_WITH_TIMEOUT(m_probe.focus(), right, 30000);
    flashes = m_probe.watch(2880, 540, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    QVERIFY2(runOf(flashes[0].row, kRed).start == 2730, qPrintable(describe(flashes[0].row)));
}

// Every monitor at once: one row of the screen, read at one moment across both monitors, shows the
// picture centred on each, and the desktop between them, with a compositor or without.
void ScreenTest::everyMonitorAtOnce()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#Monitors All\n");
    focusAway();
    // The left monitor's centre, then the main (right) one's: 300 wide, centred in 1920.
    const auto centredOnEach = [](const QVector<ScreenProbe::Run> &row) {
        QVector<ScreenProbe::Run> red;
        for (const auto &r : row)
            if (test::closeTo(r.colour, kRed, 4))
                red << r;
        return red.size() == 2 && red[0].start == 810 && red[0].end == 1109 && red[1].start == 2730 &&
               red[1].end == 3029;
    };
    const auto flashes = m_probe.watch(2880, 540, kBackground, 3, 60000);
    QVERIFY2(flashes.size() == 3, qPrintable(program.flashEvents().join(" | ")));
    for (const auto &f : flashes) {
        QVERIFY2(centredOnEach(f.row), qPrintable(describe(f.row)));
        QVERIFY2(runOf(f.column, kRed).start == 440, qPrintable(describe(f.column)));
        bool between = false;
        for (const auto &r : f.row)
            between =
                between || (r.start <= 1920 && r.end >= 1920 && test::closeTo(r.colour, kBackground, 0));
        QVERIFY2(between, qPrintable(describe(f.row))); // the desktop between them
    }

    // A work area that leaves the left monitor out (told by a window manager that knows only the
    // main one, or one not yet told of the other): the left copy is still centred on its monitor.
    const auto xprop = [](const QStringList &args) {
        QProcess p;
        p.start("xprop", QStringList{"-root"} + args);
        return p.waitForFinished(10000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput())
                                                             : QString();
    };
    const QString area = xprop({"-notype", "_NET_WORKAREA"}).section('=', 1).remove(' ').trimmed();
    QVERIFY2(!area.isEmpty(), "no work area on the root window");
    const auto restore = qScopeGuard([&] {
        xprop({"-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", area});
    });
    xprop({"-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "1920,0,1920,1080"});
    QTRY_COMPARE(xprop({"-notype", "_NET_WORKAREA"}).section('=', 1).remove(' ').trimmed(),
                 QStringLiteral("1920,0,1920,1080"));
    const auto later = madeAfter(program, int(program.flashLog().size()), 2880, 540);
    QVERIFY2(later.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    QVERIFY2(centredOnEach(later[0].row), qPrintable(describe(later[0].row)));
}

// A full-screen program (a green xterm) with the focus on one monitor of two keeps flashes off that
// monitor only. The modes that spread flashes go on on the other; the main monitor and the pointer's
// pass the flash while that one is full screen.
void ScreenTest::fullScreenSparesOnlyItsMonitor_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("filmX"); // a point of the monitor the xterm fills
    QTest::addColumn<int>("pointerX");
    QTest::addColumn<int>("flashX"); // the centre of the monitor flashed on; -1: none
    QTest::newRow("main, film on the other") << QByteArray("Main") << 960 << 2880 << 2880;
    QTest::newRow("pointer's, film on the other") << QByteArray("Pointer") << 960 << 2880 << 2880;
    QTest::newRow("every monitor, film on the left") << QByteArray("All") << 960 << 2880 << 2880;
    QTest::newRow("every monitor, film on the main") << QByteArray("All") << 2880 << 2880 << 960;
    QTest::newRow("in turn, film on the main") << QByteArray("InTurn") << 2880 << 960 << 960;
    QTest::newRow("main, film on it") << QByteArray("Main") << 2880 << 960 << -1;
}

void ScreenTest::fullScreenSparesOnlyItsMonitor()
{
    if (!wideScreen(m_probe))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --two-monitors --size 3840x1080");
    QFETCH(QByteArray, mode);
    QFETCH(int, filmX);
    QFETCH(int, pointerX);
    QFETCH(int, flashX);
    const QColor film(0, 255, 0);
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#Monitors " + mode + "\n");
    focusAway();
    QProcess xterm;
    const auto stop = qScopeGuard([&] {
        xterm.kill();
        xterm.waitForFinished();
    });
    xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "filmterm", "-geometry",
                          QStringLiteral("80x24+%1+100").arg(filmX - 400)});
    QVERIFY(xterm.waitForStarted());
    const auto filmShows = [&] {
        return test::closeTo(m_probe.pixel(filmX, 540), film, 0) &&
               test::closeTo(m_probe.pixel(filmX - 900, 20), film, 0) &&
               m_probe.activeWindowTitle() == "filmterm";
    };
    const auto tellWindow = [] {
        QProcess p;
        p.start("sh", {"-c", "xwininfo -name filmterm | grep -E 'Absolute|Width|Height'; "
                             "xprop -name filmterm _NET_WM_STATE"});
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAll()).simplified();
    };
    // Started beside every other test at once, the terminal was once made full screen on the monitor
    // of the pointer before its place was seen: moved where it was asked for, and made full screen
    // there by the window manager's hand, as a person would.
    if (!QTest::qWaitFor(filmShows, 15000)) {
        qInfo("the film terminal as it was, moved to its monitor: %s", qPrintable(tellWindow()));
        QProcess::execute("wmctrl", {"-r", "filmterm", "-b", "remove,fullscreen"});
        QProcess::execute("wmctrl",
                          {"-r", "filmterm", "-e", QStringLiteral("0,%1,100,-1,-1").arg(filmX - 400)});
        QProcess::execute("wmctrl", {"-r", "filmterm", "-b", "add,fullscreen"});
    }
    QTRY_VERIFY2_WITH_TIMEOUT(
        filmShows(),
        qPrintable(QStringLiteral("the film's middle %1, its corner %2, the active window "
                                  "\"%3\": %4")
                       .arg(m_probe.pixel(filmX, 540).name(), m_probe.pixel(filmX - 900, 20).name(),
                            m_probe.activeWindowTitle(), tellWindow())),
        45000);
    // Counted from here: a terminal moved to its monitor was full screen on another for a while.
    const int skipped = program.skips("full screen");
    const auto flashed = program.flashLog().size();
    QVERIFY(movePointer(pointerX, 900));
    const int otherX = filmX < 1920 ? 2880 : 960;
    QVERIFY(test::closeTo(m_probe.pixel(otherX, 540), kBackground, 0));

    if (flashX < 0) {
        // Two flashes in a row are passed, for the full-screen program, and nothing shows on the other
        // monitor meanwhile.
        const auto seen = m_probe.watch(otherX, 540, kBackground, 1, 45000, false,
                                        [&] { return program.skips("full screen") >= skipped + 2; });
        QVERIFY2(program.skips("full screen") >= skipped + 2, qPrintable(program.flashEvents().join(" | ")));
        QVERIFY2(seen.isEmpty() && program.flashLog().size() == flashed,
                 qPrintable(program.flashEvents().join(" | ")));
        return;
    }
    const int flashes = mode == "InTurn" ? 2 : 1;
    const auto seen = m_probe.watch(flashX, 540, kBackground, flashes, 15000 * flashes);
    QVERIFY2(seen.size() == flashes, qPrintable(program.flashEvents().join(" | ")));
    for (const auto &f : seen) {
        const auto row = runOf(f.row, kRed);
        QVERIFY2(row.start == flashX - 150 && row.end == flashX + 149, qPrintable(describe(f.row)));
        // The film's monitor shows the film along the whole row, the flash's none of it.
        const auto green = runOf(f.row, film, 0);
        QVERIFY2(green.start == (filmX < 1920 ? 0 : 1920) && green.end == green.start + 1919,
                 qPrintable(describe(f.row)));
    }
    QCOMPARE(program.skips("full screen"), skipped);
}

// Placed at random, flashes of 800 x 500 on 1440 x 878 each lie wholly on the screen, each at a place
// of its own. The picture always covers the screen's middle, where the probe looks. How the places
// spread is for the draws of tst_choices; a few flashes show that the screen gets them.
void ScreenTest::randomPlacesStayOnTheScreen()
{
    if (m_probe.width() != 1440 || !scale().isEmpty() || qgetenv("VANTREL_DESKTOP_COMPOSITOR") == "none")
        NOT_ON_THIS_DESKTOP("runs on the 1440 x 878 desktop with a compositor, unscaled");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(800, 500, kRed, kRed, true)}},
                  "#Placement Random\n");
    focusAway();
    const auto flashes = m_probe.watch(720, 439, kBackground, 3, 60000);
    QVERIFY2(flashes.size() == 3, qPrintable(program.flashEvents().join(" | ")));
    QList<QPoint> places;
    for (const auto &f : flashes) {
        const auto row = runOf(f.row, kRed), column = runOf(f.column, kRed);
        QVERIFY2(row.start >= 0 && row.end <= 1439 && row.end - row.start == 799,
                 qPrintable(describe(f.row)));
        QVERIFY2(column.start >= 0 && column.end <= 877 && column.end - column.start == 499,
                 qPrintable(describe(f.column)));
        if (!places.contains(QPoint(row.start, column.start)))
            places << QPoint(row.start, column.start);
    }
    // Two draws of the 641 x 379 places alike: about one run in 80,000.
    QVERIFY2(places.size() == 3, qPrintable(QString::number(places.size())));
}

// Words alone, with no picture in the folder: the program starts, and its phrase (a full block, solid
// ink at its middle) is seen centred, yellow ringed with its blue outline over the desktop.
void ScreenTest::phraseAtTheCentreInItsColours()
{
    if (m_probe.width() != 1440 || !scale().isEmpty() || qgetenv("VANTREL_DESKTOP_COMPOSITOR") == "none")
        NOT_ON_THIS_DESKTOP("runs on the 1440 x 878 desktop with a compositor, unscaled");
    const QColor blue(0, 0, 255);
    Program program;
    test::writeFile(program.home.filePath(".config/vantrelwords.txt"), "\u2588\t1\nnever\t0\n");
    program.start(settings(255, false), "", {},
                  "#FlashContent Words\n#PhraseColour #ffff00\n#PhraseOutline #0000ff\n");
    focusAway();
    const auto flashes = m_probe.watch(720, 439, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    QVERIFY2(program.flashEvents().filter(QString::fromUtf8("\tphrase \u2588")).size() >= 1,
             qPrintable(program.flashEvents().join(" | ")));
    QVERIFY2(test::closeTo(flashes[0].colour, kYellow, 4), qPrintable(describe(flashes[0].row)));
    for (const auto &[strip, centre] : {qMakePair(flashes[0].row, 720), qMakePair(flashes[0].column, 439)}) {
        const auto ink = runOf(strip, kYellow, 4);
        // Centred: the ink's middle within two pixels of the screen's.
        QVERIFY2(ink.start < centre && ink.end > centre && qAbs(ink.start + ink.end - 2 * centre) <= 4,
                 qPrintable(describe(strip)));
        bool before = false, after = false;
        for (const auto &r : strip) {
            if (!test::closeTo(r.colour, blue, 8))
                continue;
            before = before || (r.end < ink.start && ink.start - r.end <= 4);
            after = after || (r.start > ink.end && r.start - ink.end <= 4);
        }
        QVERIFY2(before && after, qPrintable(describe(strip)));
    }
    QCOMPARE(program.process.state(), QProcess::Running);
}

// Monitors added while the program runs, just before a flash, and taken away again: each flash lands
// centred on the main monitor as it is then, never on a size of one layout and the origin of another.
void ScreenTest::monitorsComeAndGo()
{
    if (m_probe.width() != 2400 || m_probe.height() != 800)
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 2400x800");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}});
    focusAway();
    // Right after a flash, then a moment before the next one by the time the program gave the flash,
    // with the next picture made ready for the old layout.
    const auto justBeforeNext = [&](int x, int y) {
        if (m_probe.watch(x, y, kBackground, 1, 45000, false).isEmpty())
            return false;
        const qint64 next = shownAtMs(program) + kPeriodMs;
        return next > kPeriodMs &&
               QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() >= next - 600; },
                               int(kPeriodMs));
    };
    // 300 x 200 on the whole 2400 x 800: left 1050, top 300.
    QVERIFY(justBeforeNext(1200, 400));
    QVERIFY(xrandr({"--setmonitor", "left", "1200/317x800/211+0+0", "screen"}));
    QVERIFY(xrandr({"--setmonitor", "*right", "1200/317x800/211+1200+0", "none"}));
    // Centred on the right monitor now: left 1200 + 450, top 300.
    // A busy machine may starve the probe through a flash or two: it waits for one it sees whole.
    auto flashes = m_probe.watch(1800, 400, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    auto row = runOf(flashes[0].row, kRed);
    QVERIFY2(row.start == 1650 && row.end == 1949, qPrintable(describe(flashes[0].row)));
    QVERIFY2(runOf(flashes[0].column, kRed).start == 300, qPrintable(describe(flashes[0].column)));

    // Taken away again: the whole screen is the monitor, centred at 1200.
    QVERIFY(justBeforeNext(1800, 400));
    QVERIFY(xrandr({"--delmonitor", "left"}));
    QVERIFY(xrandr({"--delmonitor", "right"}));
    flashes = m_probe.watch(1200, 400, kBackground, 1, 45000);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    row = runOf(flashes[0].row, kRed);
    QVERIFY2(row.start == 1050 && row.end == 1349, qPrintable(describe(flashes[0].row)));
}

// Each monitor in turn, while monitors come and go: one monitor, every flash at its centre; two, the
// flashes go to each in turn, centred on it; one again, at its centre.
void ScreenTest::inTurnTakesMonitorsThatComeAndGo()
{
    if (m_probe.width() != 2400 || m_probe.height() != 800)
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 2400x800");
    Program program;
    program.start(settings(255, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}},
                  "#Monitors InTurn\n");
    focusAway();
    const auto seenAt = [&](int x, int y, int left) {
        const auto flashes = m_probe.watch(x, y, kBackground, 1, 45000);
        if (flashes.size() != 1)
            return QStringLiteral("none seen; shown: ") + program.flashEvents().join(" | ");
        const auto row = runOf(flashes[0].row, kRed);
        return row.start == left && row.end == left + 299 ? QString() : describe(flashes[0].row);
    };
    QString wrong = seenAt(1200, 400, 1050);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(xrandr({"--setmonitor", "left", "1200/317x800/211+0+0", "screen"}));
    QVERIFY(xrandr({"--setmonitor", "*right", "1200/317x800/211+1200+0", "none"}));
    wrong = seenAt(600, 400, 450);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    wrong = seenAt(1800, 400, 1650);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(xrandr({"--delmonitor", "left"}));
    QVERIFY(xrandr({"--delmonitor", "right"}));
    const auto flashes = madeAfter(program, int(program.flashLog().size()), 1200, 400);
    QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
    const auto row = runOf(flashes[0].row, kRed);
    QVERIFY2(row.start == 1050 && row.end == 1349, qPrintable(describe(flashes[0].row)));
}

// The screen watch says `changed` whenever the layout it reads differs from the one before, and only
// then: monitors added, resized and taken away, found by a refresh before Qt has heard of them or by
// Qt first; a refresh with nothing new says nothing.
void ScreenTest::watchTellsEachNewLayout()
{
    if (m_probe.width() != 2400 || m_probe.height() != 800)
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 2400x800");
    const auto cleanup = qScopeGuard([&] {
        xrandr({"--delmonitor", "left"});
        xrandr({"--delmonitor", "right"});
    });
    const auto geometries = [](const ScreenLayout &layout) {
        QList<QRect> all;
        for (const Monitor &m : layout.monitors)
            all << m.geometry;
        return all;
    };
    const auto qtGeometries = [] {
        QList<QRect> all;
        for (const QScreen *s : QGuiApplication::screens())
            all << s->geometry();
        std::sort(all.begin(), all.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        return all;
    };

    ScreenWatch watch;
    QSignalSpy told(&watch, &ScreenWatch::changed);
    QCOMPARE(geometries(watch.layout()), QList<QRect>{QRect(0, 0, 2400, 800)});
    // After each of Qt's own signals the watch has heard, and as it heard it: whether it said
    // `changed` exactly when what it reads then differs from what it read at the signal before.
    ScreenLayout last = watch.layout();
    QStringList wrong;
    const auto heard = [&] {
        const ScreenLayout now = watch.layout();
        if ((now != last) != !told.isEmpty())
            wrong << QStringLiteral("%1 changed after a signal of Qt's, %2 (of %3 monitors, then %4)")
                         .arg(told.isEmpty() ? "not" : "told")
                         .arg(now != last ? "a new layout" : "the same layout")
                         .arg(last.monitors.size())
                         .arg(now.monitors.size());
        last = now;
        told.clear();
    };
    // Connected after the watch's own, so called once it has heard.
    const auto hearScreen = [&](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, heard);
        connect(screen, &QScreen::availableGeometryChanged, this, heard);
    };
    const auto connections = qScopeGuard([&] {
        disconnect(qGuiApp, nullptr, this, nullptr);
        for (QScreen *screen : QGuiApplication::screens())
            disconnect(screen, nullptr, this, nullptr);
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [&](QScreen *screen) {
        hearScreen(screen);
        heard();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, heard);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, heard);
    for (QScreen *screen : QGuiApplication::screens())
        hearScreen(screen);

    // The X server takes no new shape for a monitor of the same name: it is taken away and made again.
    // Qt 6.4 does not hear of that (its screens keep the old shapes): only a refresh finds it.
    enum How
    {
        RefreshFirst,
        QtFirst,
        RefreshOnly
    };
    const QStringList two[] = {{"--setmonitor", "left", "1200/317x800/211+0+0", "screen"},
                               {"--setmonitor", "*right", "1200/317x800/211+1200+0", "none"}};
    const QStringList none[] = {{"--delmonitor", "left"}, {"--delmonitor", "right"}};
    const QStringList resized[] = {{"--delmonitor", "left"},
                                   {"--delmonitor", "right"},
                                   {"--setmonitor", "left", "1000/264x800/211+0+0", "screen"},
                                   {"--setmonitor", "*right", "1400/370x800/211+1000+0", "none"}};
    const QList<QRect> twoMonitors{QRect(1200, 0, 1200, 800), QRect(0, 0, 1200, 800)};
    const QList<QRect> oneMonitor{QRect(0, 0, 2400, 800)};
    const struct
    {
        const char *what;
        QList<QStringList> xrandr;
        QList<QRect> monitors; // the main one first
        How how;
    } steps[] = {
        {"two added, refreshed", QList<QStringList>(std::begin(two), std::end(two)), twoMonitors,
         RefreshFirst},
        {"resized",
         QList<QStringList>(std::begin(resized), std::end(resized)),
         {QRect(1000, 0, 1400, 800), QRect(0, 0, 1000, 800)},
         RefreshOnly},
        {"taken away, Qt first", QList<QStringList>(std::begin(none), std::end(none)), oneMonitor, QtFirst},
        {"two added, Qt first", QList<QStringList>(std::begin(two), std::end(two)), twoMonitors, QtFirst},
        {"taken away, refreshed", QList<QStringList>(std::begin(none), std::end(none)), oneMonitor,
         RefreshFirst},
    };
    for (const auto &step : steps) {
        const QString what = QString::fromLatin1(step.what);
        for (const QStringList &args : step.xrandr)
            QVERIFY2(xrandr(args), qPrintable(what + ": " + args.join(' ')));
        // No event has been handled since: Qt has not heard yet.
        if (step.how != QtFirst) {
            QVERIFY2(watch.refresh(), qPrintable(what));
            QCOMPARE(told.size(), 1);
            QCOMPARE(geometries(watch.layout()), step.monitors);
            last = watch.layout();
            told.clear();
        }
        QList<QRect> sorted = step.monitors;
        std::sort(sorted.begin(), sorted.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        if (step.how != RefreshOnly)
            QTRY_COMPARE_WITH_TIMEOUT(qtGeometries(), sorted, 20000);
        QVERIFY2(wrong.isEmpty(), qPrintable(what + ": " + wrong.join("; ")));
        QCOMPARE(geometries(last), step.monitors);
        QVERIFY2(told.isEmpty(), qPrintable(what));
        QVERIFY2(!watch.refresh(), qPrintable(what));
        QVERIFY2(told.isEmpty(), qPrintable(what));
    }
}

// Two monitors of shapes of their own, a portrait main one beside a landscape one, and a photo larger
// than either, each flash on the next monitor in turn: on each it shows cut to that monitor, nothing
// of it on the other, and each was made ready ahead for its monitor, so none came late.
void ScreenTest::bigPictureStaysOnItsMonitorInTurn()
{
    if (m_probe.width() != 3000 || m_probe.height() != 1920)
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 3000x1920");
    const auto whole = qScopeGuard([&] {
        xrandr({"--delmonitor", "left"});
        xrandr({"--delmonitor", "right"});
    });
    QVERIFY(xrandr({"--setmonitor", "left", "1920/508x1080/286+0+0", "screen"}));
    QVERIFY(xrandr({"--setmonitor", "*right", "1080/286x1920/508+1920+0", "none"}));
    Program program;
    program.start(settings(255, false), "big.jpg\t1\n", {{"big.jpg", halves(2400, 1600, kRed, kRed, true)}},
                  "#Monitors InTurn\n");
    focusAway();
    // Centred on the main monitor it would reach 660 pixels into the left one; centred on the left
    // one, 240 into the main one. A row both monitors have, read across them.
    for (int k = 0; k < 2; ++k) {
        auto flashes = m_probe.watch(2460, 1000, kBackground, 1, 45000);
        QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
        auto red = runOf(flashes[0].row, kRed);
        QVERIFY2(red.start == 1920 && red.end == 2999, qPrintable(describe(flashes[0].row)));
        flashes = m_probe.watch(960, 1000, kBackground, 1, 45000);
        QVERIFY2(flashes.size() == 1, qPrintable(program.flashEvents().join(" | ")));
        red = runOf(flashes[0].row, kRed);
        QVERIFY2(red.start == 0 && red.end == 1919, qPrintable(describe(flashes[0].row)));
    }
    const QStringList late = program.flashEvents().filter(QStringLiteral("\tlate"));
    QVERIFY2(late.isEmpty(), qPrintable(program.flashEvents().join(" | ")));
}

// The rate a picture is held for is the X server's for the mode shown, as xrandr prints it, and
// follows the mode when it changes. Xvfb's own mode has no dot clock: modes of the screen's size that
// have, one interlaced and one scanned twice among them.
void ScreenTest::refreshRateOfTheModeShown()
{
    if (m_probe.width() != 1440 || m_probe.height() != 878 || !qobject_cast<QGuiApplication *>(qApp))
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 1440x878");
    // Under the current mode's line, its horizontal line, then "v: ... clock  59.89Hz".
    const auto printedHz = [&]() {
        QByteArray verbose;
        if (!xrandr({"--verbose"}, &verbose))
            return -1.0;
        const QList<QByteArray> lines = verbose.split('\n');
        static const QRegularExpression clock(QStringLiteral("^\\s+v:.*clock\\s+([0-9.]+)Hz"));
        for (int i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].contains("*current")) {
                const auto match = clock.match(QString::fromLatin1(lines[i + 2]));
                return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
            }
        return -1.0;
    };
    const auto restore = qScopeGuard([&] { xrandr({"--output", "screen", "--mode", "1440x878"}); });
    const QList<QStringList> modes{
        {"v60", "106.50", "1440", "1528", "1672", "1904", "878", "881", "887", "934", "-hsync", "+vsync"},
        {"v75", "136.75", "1440", "1536", "1688", "1936", "878", "881", "887", "942", "-hsync", "+vsync"},
        {"v50i", "44.50", "1440", "1528", "1672", "1904", "878", "881", "887", "934", "interlace"},
        {"v85d", "302.25", "1440", "1528", "1672", "1904", "878", "881", "887", "934", "doublescan"},
    };
    for (const QStringList &mode : modes) {
        QVERIFY(xrandr(QStringList{"--newmode"} + mode));
        QVERIFY(xrandr({"--addmode", "screen", mode[0]}));
        // By its id: xrandr finds no mode scanned twice by its name.
        QByteArray verbose;
        QVERIFY(xrandr({"--verbose"}, &verbose));
        const auto id = QRegularExpression(QStringLiteral("\\b%1 \\((0x[0-9a-f]+)\\)").arg(mode[0]))
                            .match(QString::fromLatin1(verbose));
        QVERIFY2(id.hasMatch(), qPrintable(mode[0] + " not listed"));
        QVERIFY(xrandr({"--output", "screen", "--mode", id.captured(1)}));
        const double printed = printedHz();
        QVERIFY2(printed > 1, qPrintable(mode[0] + ": xrandr prints no rate for the current mode"));
        const QList<ScreenMap::Refresh> rates = ScreenWatch::read().rates();
        QCOMPARE(rates.size(), 1);
        QCOMPARE(rates[0].geometry, QRect(0, 0, 1440, 878));
        // xrandr prints two decimals.
        QVERIFY2(
            qAbs(rates[0].hz - printed) < 0.006,
            qPrintable(QStringLiteral("%1: %2 Hz, xrandr %3 Hz").arg(mode[0]).arg(rates[0].hz).arg(printed)));
    }

    // Split in two, the main one on the right and without the output: the left keeps the mode's rate
    // behind the main one.
    const auto whole = qScopeGuard([&] {
        xrandr({"--delmonitor", "left"});
        xrandr({"--delmonitor", "right"});
    });
    QVERIFY(xrandr({"--setmonitor", "left", "720/190x878/232+0+0", "screen"}));
    QVERIFY(xrandr({"--setmonitor", "*right", "720/190x878/232+720+0", "none"}));
    const double printed = printedHz();
    const QList<ScreenMap::Refresh> rates = ScreenWatch::read().rates();
    QCOMPARE(rates.size(), 2);
    QCOMPARE(rates[0].geometry, QRect(720, 0, 720, 878));
    QCOMPARE(rates[1].geometry, QRect(0, 0, 720, 878));
    QVERIFY2(qAbs(rates[1].hz - printed) < 0.006,
             qPrintable(QStringLiteral("left: %1 Hz, xrandr %2 Hz").arg(rates[1].hz).arg(printed)));
}

// Under a scale factor that does not divide the screen (1366 x 768 at 1.25, 1.5, 1.75) the picture
// still lands on its own device pixels, half dark, with nothing changed beside it: no pixel of a
// window a pixel larger than the picture shows anything but what lay there.
void ScreenTest::placementAtOddScales()
{
    if (m_probe.width() != 1366 || scale().isEmpty())
        NOT_ON_THIS_DESKTOP("needs with-desktop.sh --size 1366x768 and VANTREL_TEST_SCALE");
    Program program;
    program.start(settings(128, false), "red.png\t1\n", {{"red.png", halves(201, 101, kRed, kRed, true)}});
    focusAway();
    const auto flashes = m_probe.watch(683, 384, kBackground, 1, 45000);
    QCOMPARE(flashes.size(), 1);
    const QColor halfRed = blend(kRed, kBackground, 128);
    // 201 x 101 centred in 1366 x 768: left trunc(1165 / 2) = 582, top trunc(667 / 2) = 333.
    const auto row = runOf(flashes[0].row, halfRed);
    const auto column = runOf(flashes[0].column, halfRed);
    QVERIFY2(row.start == 582 && row.end == 782, qPrintable(describe(flashes[0].row)));
    QVERIFY2(column.start == 333 && column.end == 433, qPrintable(describe(flashes[0].column)));
    // Only the picture and the desktop along its row and column.
    for (const auto &runs : {flashes[0].row, flashes[0].column})
        for (const auto &r : runs)
            QVERIFY2(test::closeTo(r.colour, kBackground) || test::closeTo(r.colour, halfRed, 4),
                     qPrintable(describe(runs)));
}

// A picture deleted while the program runs: its message comes once in the run, and the window the
// user types in keeps the keyboard while it is shown.
void ScreenTest::damagedMessageOnceLeavesTheFocus()
{
    if (wideScreen(m_probe) || !scale().isEmpty())
        NOT_ON_THIS_DESKTOP("the standard desktop only");
    Program program;
    // The picture covers the screen, probed at a corner the centred message and the panel leave free.
    program.start(settings(255, false), "gone.png\t1\nred.png\t1\n",
                  {{"gone.png", halves(10, 10, kGreen, kGreen, true)},
                   {"red.png", halves(1440, 878, kRed, kRed, true)}});
    const unsigned long focused = focusAway();
    QCOMPARE(m_probe.focus(), focused);
    const int shownBefore = m_probe.windowsNamed("Vantrel", true); // the control panel
    QVERIFY(QFile::remove(QDir(program.pictures()).filePath("gone.png")));

    // gone, red, gone, red: two pictures seen, and the message once, on screen.
    const auto flashes = m_probe.watch(1430, 20, kBackground, 2, 60000);
    QCOMPARE(flashes.size(), 2);
    QCOMPARE(m_probe.windowsNamed("Vantrel", true), shownBefore + 1);
    for (const auto &f : flashes) {
        QCOMPARE(f.colour, kRed);
        QCOMPARE(f.focusDuring, focused);
        QCOMPARE(f.focusAfter, focused);
    }
    QCOMPARE(m_probe.focus(), focused);
}

// When the compositor exits, the window kept mapped between flashes must not turn the screen black
// until the next flash; that flash then blends by the path without a compositor.
void ScreenTest::overlayGoesWhenTheCompositorStops()
{
    const qint64 compositor = qgetenv("COMPOSITOR_PID").toLongLong();
    if (wideScreen(m_probe) || !scale().isEmpty() || compositor <= 0)
        NOT_ON_THIS_DESKTOP("the standard desktop with a compositor only");
    Program program;
    program.start(settings(128, false), "red.png\t1\n", {{"red.png", halves(300, 200, kRed, kRed, true)}});
    focusAway();
    QCOMPARE(m_probe.watch(720, 439, kBackground, 1, 45000).size(), 1);
    const qint64 shownAt = shownAtMs(program);
    QVERIFY(shownAt > 0);

    QCOMPARE(::kill(pid_t(compositor), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_probe.compositorRunning(), 30000);
    // The desktop shows again well before the program readies its next flash, a second before it is
    // due: not left to that.
    const qint64 readyingNext = shownAt + kPeriodMs - 1500;
    const bool background =
        QTest::qWaitFor([&] { return test::closeTo(m_probe.pixel(720, 439), kBackground, 0); },
                        int(std::max<qint64>(readyingNext - QDateTime::currentMSecsSinceEpoch(), 0)));
    QVERIFY2(background, "the overlay stayed on screen after the compositor went");

    const auto next = m_probe.watch(720, 439, kBackground, 1, 45000);
    QCOMPARE(next.size(), 1);
    QVERIFY2(test::closeTo(next[0].colour, blend(kRed, kBackground, 128), 4),
             qPrintable(describe(next[0].row)));
    QVERIFY(next[0].offMs > 0);
}

int main(int argc, char **argv)
{
    // Qt's view of the X server for the rates read in here; a display that cannot be reached is a
    // failure of initTestCase rather than an abort.
    const std::unique_ptr<QCoreApplication> app(qEnvironmentVariableIsEmpty("DISPLAY")
                                                    ? new QCoreApplication(argc, argv)
                                                    : new QGuiApplication(argc, argv));
    ScreenTest test;
    test.named = test::namedFunctions(test.metaObject(), argc, argv);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screen.moc"
