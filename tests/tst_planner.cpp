// The flash planner over described screen layouts, with no X server: which monitor each flash goes
// to in each monitor mode, that pictures and phrases taking turns both reach every monitor, that a
// picture larger than its monitor stays on it, that monitors may come and go between plans, that
// scale factors size the flash in device pixels, and that each flash is made ready before it is due.
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/FlashPlanner.h"
#include "core/ScreenLayout.h"

#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vantrel;

Q_DECLARE_METATYPE(ScreenLayout)
Q_DECLARE_METATYPE(MonitorMode)

namespace {

// A monitor with a panel of `panel` pixels along its top.
Monitor monitor(const QRect &geometry, bool main, double scale = 1, int panel = 0)
{
    return {geometry, geometry.adjusted(0, panel, 0, 0), scale, 60, main};
}

// Two landscape monitors side by side, the main one on the right.
ScreenLayout sideBySide()
{
    return {{monitor({1920, 0, 1920, 1080}, true, 1, 30), monitor({0, 0, 1920, 1080}, false)}, false};
}

// A portrait main monitor beside a landscape one: each a shape of its own.
ScreenLayout portraitMain()
{
    return {{monitor({1920, 0, 1080, 1920}, true), monitor({0, 0, 1920, 1080}, false, 1, 40)}, false};
}

ScreenLayout threeMonitors()
{
    return {{monitor({0, 0, 1920, 1080}, true), monitor({1920, 0, 1280, 1024}, false),
             monitor({3200, 0, 1080, 1920}, false)},
            false};
}

// Two outputs of a Wayland session without XWayland as the program reads them: the main one at scale 2,
// 640x360 logical pixels, and one at scale 1 from logical x 1280, each in its own pixels at its logical
// corner times 2; where the pointer is, Wayland does not tell.
ScreenLayout waylandOutputs()
{
    Monitor main = monitor({0, 0, 1280, 720}, true, 2), other = monitor({2560, 0, 1920, 1080}, false);
    main.output = "HEADLESS-1";
    other.output = "HEADLESS-2";
    ScreenLayout layout{{main, other}, false};
    layout.pointerUnknown = true;
    return layout;
}

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The planner as the program wires it, over a layout the test holds and may change.
struct Rig
{
    QTemporaryDir home;
    AppState state;
    FlashList list;
    QRandomGenerator rng{7};
    ScreenLayout layout;
    QPoint pointer;
    DesktopState desktop;
    FlashPlanner planner{{state, list, rng, home.path(), [] { return 255; }, [this] { return layout; },
                          [this] { return pointer; }}};

    explicit Rig(const ScreenLayout &l,
                 const QList<QPair<QString, QImage>> &pictures = {{"red.png", filled(300, 200, Qt::red)},
                                                                  {"green.png", filled(300, 200, Qt::green)}})
        : layout(l)
    {
        state.MyMode = "ListOrder";
        state.Darkness = 255;
        // As the program starts: the main monitor's size.
        state.ScreenWidth = layout.mapOf(-1).availableSize().width();
        state.ScreenHeight = layout.mapOf(-1).availableSize().height();
        QStringList names;
        for (const auto &[name, image] : pictures) {
            if (!image.save(home.filePath(name)))
                qFatal("cannot save %s", qPrintable(name));
            names << name;
        }
        list.setNames(names);
    }
    void setMonitors(MonitorMode mode)
    {
        planner.setMonitors(mode, [this] { return desktop; });
    }
    // Made ready ahead, as the program has it once a flash has ended.
    bool prepare()
    {
        planner.plan();
        return QTest::qWaitFor([this] { return !planner.preparing(); }, 30000) && planner.ready();
    }
    // The next flash as the scheduler and the overlay run it: the screen sized from the plan, then
    // taken and shown. Nothing when it found nothing ready.
    std::optional<PreparedFlash> flash()
    {
        const QSize available = planner.map().availableSize();
        state.ScreenWidth = available.width();
        state.ScreenHeight = available.height();
        FlashPlanner::Taken taken = planner.take();
        if (taken.what != FlashPlanner::Taken::What::Flash)
            return std::nullopt;
        planner.shown(taken.flash->phrase);
        return taken.flash;
    }
    // Made ahead and taken.
    std::optional<PreparedFlash> nextFlash()
    {
        if (!prepare())
            return std::nullopt;
        return flash();
    }
};

// The monitor a flash was made for, by where its coordinates start (the corner of the monitor's free
// part), as an index of `layout`; -1 for none of them.
int monitorOf(const ScreenLayout &layout, const PreparedFlash &f)
{
    for (int i = 0; i < layout.monitors.size(); ++i)
        if (layout.monitors[i].available.topLeft() == f.inputs.map.origin())
            return i;
    return -1;
}

// What of a flash is on the screen, global device pixels.
QRect shownPart(const PreparedFlash &f)
{
    return f.inputs.map.toGlobal(f.part.translated(f.window.topLeft()));
}

// Whether the flash shows anything at `global` (device pixels): its window is there and not see-through.
bool showsAt(const PreparedFlash &f, QPoint global)
{
    const QRect window = f.inputs.map.toGlobal(f.window);
    const QPoint at = global - window.topLeft() - f.part.topLeft();
    return window.contains(global) && f.composed.rect().contains(at) && qAlpha(f.composed.pixel(at)) > 0;
}

// A full-screen program on monitor `index` of `layout`, as the desktop tells it; where it is not
// known for -2; none for -1.
DesktopState filmOn(const ScreenLayout &layout, int index)
{
    DesktopState desktop;
    desktop.fullScreenActive = index != -1;
    if (index >= 0)
        desktop.fullScreenWindow = layout.monitors[index].geometry;
    return desktop;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class PlannerTest : public QObject
{
    Q_OBJECT
private slots:
    void eachModeGoesToItsMonitor_data();
    void eachModeGoesToItsMonitor();
    void randomMonitorsAreDrawnFromThoseThere_data();
    void randomMonitorsAreDrawnFromThoseThere();
    void everyMonitorAtOnceSpansThemAll_data();
    void everyMonitorAtOnceSpansThemAll();
    void bothKindsReachEveryMonitorInTurn_data();
    void bothKindsReachEveryMonitorInTurn();
    void pictureLargerThanItsMonitorStaysOnIt_data();
    void pictureLargerThanItsMonitorStaysOnIt();
    void monitorsComeAndGoBetweenPlans_data();
    void monitorsComeAndGoBetweenPlans();
    void scaleFactorsSizeTheFlashInDevicePixels_data();
    void scaleFactorsSizeTheFlashInDevicePixels();
    void nextFlashIsMadeAheadOfIt_data();
    void nextFlashIsMadeAheadOfIt();
};

void PlannerTest::eachModeGoesToItsMonitor_data()
{
    QTest::addColumn<ScreenLayout>("layout");
    QTest::addColumn<MonitorMode>("mode");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("activeWindow");
    QTest::addColumn<QList<int>>("monitors"); // of each flash in turn, indexes of the layout

    QTest::newRow("main") << sideBySide() << MonitorMode::Main << QPoint(100, 100) << QRect()
                          << QList<int>{0, 0, 0};
    QTest::newRow("pointer on the other")
        << sideBySide() << MonitorMode::Pointer << QPoint(100, 900) << QRect() << QList<int>{1, 1, 1};
    QTest::newRow("pointer on none") << sideBySide() << MonitorMode::Pointer << QPoint(-50, -50) << QRect()
                                     << QList<int>{0, 0};
    QTest::newRow("active window on the other")
        << sideBySide() << MonitorMode::Active << QPoint() << QRect(200, 200, 800, 600) << QList<int>{1, 1};
    QTest::newRow("active window mostly on the main")
        << sideBySide() << MonitorMode::Active << QPoint() << QRect(1800, 200, 800, 600) << QList<int>{0, 0};
    QTest::newRow("in turn, two") << sideBySide() << MonitorMode::InTurn << QPoint() << QRect()
                                  << QList<int>{0, 1, 0, 1, 0};
    QTest::newRow("in turn, two of their own shapes")
        << portraitMain() << MonitorMode::InTurn << QPoint() << QRect() << QList<int>{0, 1, 0, 1};
    QTest::newRow("in turn, three") << threeMonitors() << MonitorMode::InTurn << QPoint() << QRect()
                                    << QList<int>{0, 1, 2, 0, 1, 2};
    QTest::newRow("pointer on the third")
        << threeMonitors() << MonitorMode::Pointer << QPoint(3500, 1500) << QRect() << QList<int>{2, 2};
    // Where the pointer is not told, the point Qt has is not where it is: the main monitor.
    QTest::newRow("Wayland, pointer not told")
        << waylandOutputs() << MonitorMode::Pointer << QPoint(3000, 500) << QRect() << QList<int>{0, 0};
    QTest::newRow("Wayland, in turn")
        << waylandOutputs() << MonitorMode::InTurn << QPoint() << QRect() << QList<int>{0, 1, 0, 1};
}

// Each flash made for the monitor its mode names, sized by it and centred in its free area.
void PlannerTest::eachModeGoesToItsMonitor()
{
    QFETCH(ScreenLayout, layout);
    QFETCH(MonitorMode, mode);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, activeWindow);
    QFETCH(QList<int>, monitors);
    Rig rig(layout);
    rig.pointer = pointer;
    rig.desktop.activeWindow = activeWindow;
    rig.setMonitors(mode);
    for (int k = 0; k < monitors.size(); ++k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        QVERIFY2(f, qPrintable(QStringLiteral("flash %1 found nothing ready").arg(k)));
        const Monitor &m = layout.monitors[monitors[k]];
        QCOMPARE(monitorOf(layout, *f), monitors[k]);
        QCOMPARE(rig.planner.targets(), QList<QRect>{m.geometry});
        QCOMPARE(QSize(f->inputs.screenWidth, f->inputs.screenHeight), m.available.size());
        // 300 x 200 at natural size, in the middle of the monitor's free part.
        const QRect onScreen = f->inputs.map.toGlobal(f->window);
        QCOMPARE(onScreen.size(), QSize(300, 200));
        QCOMPARE(onScreen.center(), m.available.center());
    }
}

void PlannerTest::randomMonitorsAreDrawnFromThoseThere_data()
{
    QTest::addColumn<ScreenLayout>("layout");
    QTest::newRow("two") << sideBySide();
    QTest::newRow("three") << threeMonitors();
    QTest::newRow("Wayland outputs") << waylandOutputs();
}

// At random: each flash drawn again, so that over a run every monitor gets its share; never one a
// full-screen program has come over since the flash was made, nor one that has gone.
void PlannerTest::randomMonitorsAreDrawnFromThoseThere()
{
    QFETCH(ScreenLayout, layout);
    Rig rig(layout);
    rig.setMonitors(MonitorMode::Random);
    const auto next = [&](int k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        if (!f)
            return -2;
        const int at = monitorOf(rig.layout, *f);
        if (at < 0 || rig.planner.targets() != QList<QRect>{rig.layout.monitors[at].geometry} ||
            !rig.layout.monitors[at].geometry.contains(shownPart(*f))) {
            qWarning("flash %d made for %s", k, qPrintable(describe(f->inputs.map.monitor)));
            return -1;
        }
        return at;
    };
    QList<int> times(layout.monitors.size(), 0);
    for (int k = 0; k < 50; ++k) {
        const int at = next(k);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("flash %1: %2").arg(k).arg(at)));
        ++times[at];
    }
    // About 25 or 17 each; fewer than 5 would come once in many thousand runs of another generator.
    for (int i = 0; i < times.size(); ++i)
        QVERIFY2(times[i] >= 5, qPrintable(QStringLiteral("monitor %1 had %2 of 50").arg(i).arg(times[i])));

    // Made for a monitor, then a full-screen program comes over it before the flash: told, the flash
    // moves to another.
    for (int k = 0; k < 10; ++k) {
        QVERIFY(rig.prepare());
        const int drawn = rig.layout.find(rig.planner.targets().value(0));
        QVERIFY(drawn >= 0);
        rig.desktop = filmOn(rig.layout, drawn);
        QVERIFY2(rig.planner.aim(), qPrintable(QStringLiteral("round %1 stays on %2").arg(k).arg(drawn)));
        const int at = next(k);
        QVERIFY2(at >= 0 && at != drawn, qPrintable(QStringLiteral("round %1 on %2").arg(k).arg(at)));
        rig.desktop = DesktopState();
    }

    // The last monitor goes: the flashes are drawn from those left.
    const QRect gone = rig.layout.monitors.takeLast().geometry;
    rig.planner.aim();
    times = QList<int>(rig.layout.monitors.size(), 0);
    for (int k = 0; k < 30; ++k) {
        const int at = next(k);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("flash %1 with %2 gone: %3").arg(k).arg(describe(gone)).arg(at)));
        QVERIFY(!rig.planner.targets().contains(gone));
        ++times[at];
    }
    for (int i = 0; i < times.size(); ++i)
        QVERIFY2(times[i] >= 5, qPrintable(QStringLiteral("monitor %1 had %2 of 30").arg(i).arg(times[i])));
}

void PlannerTest::everyMonitorAtOnceSpansThemAll_data()
{
    QTest::addColumn<ScreenLayout>("layout");
    QTest::addColumn<int>("film"); // the monitor a full-screen program comes over; -2: where is not known
    QTest::addColumn<QList<int>>("free"); // the monitors that then get a copy

    QTest::newRow("one monitor") << ScreenLayout{{monitor({0, 0, 1920, 1080}, true)}, false} << 0
                                 << QList<int>{0};
    QTest::newRow("two, film on the main") << sideBySide() << 0 << QList<int>{1};
    QTest::newRow("two, film on the other") << sideBySide() << 1 << QList<int>{0};
    QTest::newRow("Wayland outputs") << waylandOutputs() << 1 << QList<int>{0};
    QTest::newRow("three, film on the main") << threeMonitors() << 0 << QList<int>{1, 2};
    QTest::newRow("three, film on the second") << threeMonitors() << 1 << QList<int>{0, 2};
    QTest::newRow("three, film on the third") << threeMonitors() << 2 << QList<int>{0, 1};
    // Every monitor counts as the film's: all named, so that the gate holds the flash back.
    QTest::newRow("three, film where not known") << threeMonitors() << -2 << QList<int>{0, 1, 2};
}

// Every monitor at once: one window over them all with a copy on each; a monitor a full-screen
// program is on gets none, and with one monitor left free, an ordinary flash there.
void PlannerTest::everyMonitorAtOnceSpansThemAll()
{
    QFETCH(ScreenLayout, layout);
    QFETCH(int, film);
    QFETCH(QList<int>, free);
    Rig rig(layout);
    rig.setMonitors(MonitorMode::All);
    const auto check = [&](const PreparedFlash &f, const QList<int> &on) {
        QList<QRect> monitors;
        for (const int i : on)
            monitors << layout.monitors[i].geometry;
        QCOMPARE(rig.planner.targets(), monitors);
        QCOMPARE(f.spans, on.size() > 1);
        if (f.spans) {
            QList<QRect> copies;
            for (const MonitorInfo &m : f.inputs.monitors)
                copies << m.geometry.translated(f.inputs.map.origin());
            QCOMPARE(copies, monitors);
            QCOMPARE(f.inputs.map.toGlobal(f.window) & layout.desktop(), f.inputs.map.toGlobal(f.window));
        } else {
            QVERIFY(f.inputs.monitors.isEmpty());
            QCOMPARE(monitorOf(layout, f), on.first());
        }
        // Centred on each monitor that gets it, nothing on the others.
        for (int i = 0; i < layout.monitors.size(); ++i)
            QVERIFY2(showsAt(f, layout.monitors[i].available.center()) == on.contains(i),
                     qPrintable(QStringLiteral("monitor %1").arg(i)));
    };
    QList<int> all;
    for (int i = 0; i < layout.monitors.size(); ++i)
        all << i;
    std::optional<PreparedFlash> f = rig.nextFlash();
    QVERIFY(f);
    check(*f, all);
    if (QTest::currentTestFailed())
        return;

    // Told of it after the next flash was made, as the program is just before that flash: it is made
    // again for the monitors left, and comes on time.
    QVERIFY(rig.prepare());
    rig.desktop = filmOn(layout, film);
    const bool moved = rig.planner.aim();
    QCOMPARE(moved, free != all);
    if (moved)
        rig.planner.inputsChanged();
    QVERIFY(QTest::qWaitFor([&] { return !rig.planner.preparing() && rig.planner.ready(); }, 30000));
    f = rig.flash();
    QVERIFY(f);
    check(*f, free);
    if (QTest::currentTestFailed())
        return;
    f = rig.nextFlash();
    QVERIFY(f);
    check(*f, free);
    QCOMPARE(rig.planner.lateFlashes(), 0);
}

void PlannerTest::bothKindsReachEveryMonitorInTurn_data()
{
    QTest::addColumn<ScreenLayout>("layout");
    QTest::addColumn<QString>("order");
    QTest::newRow("two monitors, list order") << sideBySide() << "ListOrder";
    QTest::newRow("two monitors, random order") << sideBySide() << "Random";
    QTest::newRow("three monitors, list order") << threeMonitors() << "ListOrder";
}

// Pictures and phrases taking turns, on monitors taking turns: over a run each monitor shows both
// kinds, rather than one kind locked to each.
void PlannerTest::bothKindsReachEveryMonitorInTurn()
{
    QFETCH(ScreenLayout, layout);
    QFETCH(QString, order);
    Rig rig(layout);
    rig.state.MyMode = order;
    rig.planner.setWords(FlashContent::Both, {"one phrase", "another phrase"}, PhraseStyle());
    rig.setMonitors(MonitorMode::InTurn);
    QList<int> pictures, phrases; // the monitor of each in turn
    int phraseFlashes = 0;
    for (int k = 0; k < 8 * layout.monitors.size(); ++k) {
        QVERIFY2(rig.prepare(), qPrintable(QStringLiteral("flash %1 not made ready").arg(k)));
        // Its kind decided, its monitor is that kind's turn already: asked again before the flash,
        // nothing moves.
        QVERIFY2(!rig.planner.aim(), qPrintable(QStringLiteral("flash %1 moved").arg(k)));
        const std::optional<PreparedFlash> f = rig.flash();
        QVERIFY2(f, qPrintable(QStringLiteral("flash %1 found nothing ready").arg(k)));
        const int at = monitorOf(layout, *f);
        QVERIFY(at >= 0);
        QCOMPARE(at, int((f->phrase ? phrases.size() : pictures.size()) % layout.monitors.size()));
        (f->phrase ? phrases : pictures) << at;
        phraseFlashes += f->phrase ? 1 : 0;
    }
    QVERIFY(phraseFlashes > 0);
    QCOMPARE(QSet<int>(pictures.begin(), pictures.end()).size(), layout.monitors.size());
    QCOMPARE(QSet<int>(phrases.begin(), phrases.end()).size(), layout.monitors.size());
}

void PlannerTest::pictureLargerThanItsMonitorStaysOnIt_data()
{
    QTest::addColumn<MonitorMode>("mode");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QPoint>("pointer");
    for (const bool fill : {false, true}) {
        const char *how = fill ? "fill screen" : "natural size";
        QTest::addRow("main, %s", how) << MonitorMode::Main << fill << QPoint();
        QTest::addRow("pointer's, %s", how) << MonitorMode::Pointer << fill << QPoint(300, 300);
        QTest::addRow("active window's, %s", how) << MonitorMode::Active << fill << QPoint();
        QTest::addRow("in turn, %s", how) << MonitorMode::InTurn << fill << QPoint();
        QTest::addRow("at random, %s", how) << MonitorMode::Random << fill << QPoint();
    }
}

// A photo larger than either monitor, on a portrait main monitor beside a landscape one: whatever
// the mode, what shows of it lies on the monitor it was made for, never on the neighbour; filling the
// screen, it is as wide as that monitor.
void PlannerTest::pictureLargerThanItsMonitorStaysOnIt()
{
    QFETCH(MonitorMode, mode);
    QFETCH(bool, fill);
    QFETCH(QPoint, pointer);
    const ScreenLayout layout = portraitMain();
    Rig rig(layout, {{"big.png", filled(3000, 2000, Qt::blue)}});
    rig.state.FillScreen = fill;
    rig.pointer = pointer;
    rig.desktop.activeWindow = QRect(100, 100, 600, 400);
    rig.setMonitors(mode);
    for (int k = 0; k < 4; ++k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        QVERIFY2(f, qPrintable(QStringLiteral("flash %1 found nothing ready").arg(k)));
        const int at = monitorOf(layout, *f);
        QVERIFY(at >= 0);
        const QRect monitor = layout.monitors[at].geometry;
        const QRect shown = shownPart(*f);
        QVERIFY2(!shown.isEmpty() && monitor.contains(shown),
                 qPrintable(describe(shown) + " on " + describe(monitor)));
        QCOMPARE(f->composed.size(), shown.size());
        if (fill)
            QCOMPARE(shown.width(), layout.monitors[at].available.width());
    }
}

void PlannerTest::monitorsComeAndGoBetweenPlans_data()
{
    QTest::addColumn<MonitorMode>("mode");
    QTest::newRow("in turn") << MonitorMode::InTurn;
    QTest::newRow("at random") << MonitorMode::Random;
    QTest::newRow("pointer's") << MonitorMode::Pointer;
}

// A monitor goes after the flash for it was made, and another comes: each flash is made for a monitor
// that is there when it comes, sized as that monitor is.
void PlannerTest::monitorsComeAndGoBetweenPlans()
{
    QFETCH(MonitorMode, mode);
    ScreenLayout two = sideBySide();
    Rig rig(two);
    rig.pointer = QPoint(100, 100); // on the left one
    rig.setMonitors(mode);
    const auto check = [&](const PreparedFlash &f) {
        const int at = monitorOf(rig.layout, f);
        return at >= 0 && rig.layout.monitors[at].geometry.contains(shownPart(f)) &&
               QSize(f.inputs.screenWidth, f.inputs.screenHeight) == rig.layout.monitors[at].available.size();
    };
    for (int k = 0; k < 3; ++k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        QVERIFY(f && check(*f));
    }
    // Made ahead, then every monitor but the main one goes, and the desktop is told before the flash.
    QVERIFY(rig.prepare());
    rig.layout.monitors.removeLast();
    rig.planner.aim();
    for (int k = 0; k < 3; ++k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        QVERIFY2(f, qPrintable(QStringLiteral("flash %1 with one monitor found nothing ready").arg(k)));
        QVERIFY(check(*f));
        QCOMPARE(monitorOf(rig.layout, *f), 0);
    }
    // Untold, the flash that comes finds its plan outdated: it is owed, and made for the layout now.
    QVERIFY(rig.prepare());
    rig.layout = threeMonitors();
    rig.pointer = QPoint(3500, 1500);
    QVERIFY(!rig.flash());
    QVERIFY(rig.planner.owes());
    QVERIFY(QTest::qWaitFor([&] { return !rig.planner.owes(); }, 30000));
    QSet<int> seen;
    std::optional<PreparedFlash> f = rig.flash();
    QVERIFY(f && check(*f));
    seen << monitorOf(rig.layout, *f);
    for (int k = 0; k < 11; ++k) {
        f = rig.nextFlash();
        QVERIFY(f && check(*f));
        seen << monitorOf(rig.layout, *f);
    }
    // The new ones are taken too.
    QVERIFY2(seen.contains(1) || seen.contains(2), qPrintable(QString::number(seen.size())));
}

void PlannerTest::scaleFactorsSizeTheFlashInDevicePixels_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("phrase");
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        for (const bool phrase : {false, true})
            QTest::addRow("%.2f, %s", scale, phrase ? "phrase" : "picture") << scale << phrase;
}

// Under a scale factor the overlay's coordinates are the monitor's device pixels: a picture shows at
// its own size, centred in the free part of the monitor it goes to, and a phrase is drawn at the scale.
void PlannerTest::scaleFactorsSizeTheFlashInDevicePixels()
{
    QFETCH(double, scale);
    QFETCH(bool, phrase);
    const ScreenLayout layout{
        {monitor({0, 0, 2880, 1620}, true, scale, 48), monitor({2880, 0, 1920, 1080}, false, scale)}, false};
    Rig rig(layout);
    if (phrase)
        rig.planner.setWords(FlashContent::Words, {"a phrase"}, PhraseStyle());
    rig.setMonitors(MonitorMode::InTurn);
    QSize phraseSize;
    for (int k = 0; k < 4; ++k) {
        const std::optional<PreparedFlash> f = rig.nextFlash();
        QVERIFY(f);
        const Monitor &m = layout.monitors[k % 2];
        QCOMPARE(monitorOf(layout, *f), k % 2);
        QCOMPARE(f->inputs.map.ratio, scale);
        QCOMPARE(QSize(f->inputs.screenWidth, f->inputs.screenHeight), m.available.size());
        const QRect onScreen = f->inputs.map.toGlobal(f->window);
        QVERIFY2(qAbs(onScreen.center().x() - m.available.center().x()) <= 1 &&
                     qAbs(onScreen.center().y() - m.available.center().y()) <= 1,
                 qPrintable(describe(onScreen)));
        if (!phrase) {
            QCOMPARE(onScreen.size(), QSize(300, 200));
        } else {
            QCOMPARE(f->phrase, true);
            // Drawn once for the scale: the same size on either monitor.
            if (phraseSize.isValid())
                QCOMPARE(f->size, phraseSize);
            phraseSize = f->size;
        }
    }
    if (phrase && scale > 1) {
        // At twice the scale, twice as large as at one, within a pixel or two of rounding.
        Rig plain({{monitor({0, 0, 2880, 1620}, true, 1)}, false});
        plain.planner.setWords(FlashContent::Words, {"a phrase"}, PhraseStyle());
        const std::optional<PreparedFlash> f = plain.nextFlash();
        QVERIFY(f);
        QVERIFY2(qAbs(phraseSize.height() - f->size.height() * scale) <= 2 * scale,
                 qPrintable(QStringLiteral("%1 at %2, %3 at 1")
                                .arg(phraseSize.height())
                                .arg(scale)
                                .arg(f->size.height())));
    }
}

void PlannerTest::nextFlashIsMadeAheadOfIt_data()
{
    QTest::addColumn<MonitorMode>("mode");
    QTest::addColumn<bool>("phrases");
    QTest::newRow("in turn") << MonitorMode::InTurn << false;
    QTest::newRow("at random") << MonitorMode::Random << false;
    QTest::newRow("pointer's") << MonitorMode::Pointer << false;
    QTest::newRow("main") << MonitorMode::Main << false;
    QTest::newRow("in turn, pictures and phrases") << MonitorMode::InTurn << true;
    QTest::newRow("at random, pictures and phrases") << MonitorMode::Random << true;
}

// Monitors of shapes of their own: once a flash has been shown the next is decided, its monitor
// known, and made ready before it is due; the flash takes what was made, and none comes late.
void PlannerTest::nextFlashIsMadeAheadOfIt()
{
    QFETCH(MonitorMode, mode);
    QFETCH(bool, phrases);
    Rig rig(portraitMain());
    rig.pointer = QPoint(300, 300);
    if (phrases)
        rig.planner.setWords(FlashContent::Both, {"one phrase", "another phrase"}, PhraseStyle());
    rig.setMonitors(mode);
    QSet<int> seen;
    for (int k = 0; k < 8; ++k) {
        QVERIFY2(rig.prepare(), qPrintable(QStringLiteral("flash %1 not made ready").arg(k)));
        // What the program asks of the desktop before the flash moves nothing.
        QVERIFY(!rig.planner.aim());
        QVERIFY(rig.planner.ready());
        const std::optional<PreparedFlash> f = rig.flash();
        QVERIFY2(f, qPrintable(QStringLiteral("flash %1 found nothing ready").arg(k)));
        seen << monitorOf(rig.layout, *f);
    }
    QCOMPARE(rig.planner.lateFlashes(), 0);
    if (mode == MonitorMode::InTurn)
        QCOMPARE(seen.size(), 2);
}

QTEST_MAIN(PlannerTest)
#include "tst_planner.moc"
