// The scheduler between the control panel's timers and the overlay: a flash's shortest stay, a late
// flash, a flash inside a flash, and the desktop's answer asked ahead.

#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/ScreenMap.h"
#include "flash/FlashScheduler.h"
#include "flash/Window1.h"
#include "overlay/MyOverlay.h"
#include "overlay/ScreenWatch.h"
#include "support/OverlayRig.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

using namespace vantrel;
using test::twoColours;

namespace {

// The control panel's timers, the overlay and the scheduler wired as the program wires them.
struct SchedulerRig
{
    static AppState shortFlashes()
    {
        AppState s;
        // The screen as the flash reads it.
        s.ScreenWidth = ScreenWatch::read().mapOf(-1).availableSize().width();
        s.ScreenHeight = ScreenWatch::read().mapOf(-1).availableSize().height();
        s.MyMode = "ListOrder";
        s.OnscreenTime = 1;
        s.PeriodBetweenFlashes = 5000;
        s.Darkness = 255;
        return s;
    }

    AppState state = shortFlashes(); // before the panel, which takes its sliders from it
    QTemporaryDir home;
    Paths paths{home.filePath(".config"), home.filePath("Documents")};
    FlashList flashList;
    QRandomGenerator rng{3};
    Window1 panel{state, flashList};
    MyOverlay overlay;
    FlashScheduler scheduler{state, overlay, panel};

    SchedulerRig(Prompter &prompter, const QStringList &names)
        : overlay({state, flashList, rng, paths, prompter, [this] { return panel.Slider3()->value(); },
                   [this](qint64 usedNs) {
                       panel.PictureFlashTime()->startBackdated(ModeTimer::Mode::Single, usedNs);
                   }})
    {
        QDir().mkpath(paths.picturesFolder());
        flashList.setNames(names);
    }
    QString picture(const QString &name) const { return QDir(paths.picturesFolder()).filePath(name); }
    // The next flash made ready, as the program has it once a flash has ended.
    bool prepare()
    {
        overlay.PrepareNext();
        return QTest::qWaitFor([this] { return !overlay.preparing(); }, 20000) && overlay.preparedForNow();
    }
};

} // namespace

class FlashSchedulerTest : public QObject
{
    Q_OBJECT
private slots:
    void shortFlashStaysForOneFrame();
    void lateFlashNeverCrowdsTheNext();
    void noFlashInsideAFlash();
    void answerAskedAheadIsTakenBackByALock();
};

void FlashSchedulerTest::shortFlashStaysForOneFrame()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    Window1 &panel = rig.panel;
    MyOverlay &overlay = rig.overlay;
    FlashScheduler &scheduler = rig.scheduler;

    QVERIFY(rig.prepare());
    scheduler.PictureFlashTimer_Action();
    QCOMPARE(panel.PictureFlashTime()->mode(), ModeTimer::Mode::Single);
    QCOMPARE(panel.PictureFlashTime()->period(), 1);
    QVERIFY(overlay.showingPicture());
    QVERIFY(!scheduler.OverlayContext().isNull());
    // The timer's end comes at once here; the picture is still taken down only after a frame (unless
    // this test itself was held up for longer than that).
    scheduler.PictureFlashTime_Action();
    QVERIFY(overlay.showingPicture() || overlay.nsecsSincePresented() >= 1000000000 / 61);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.showingPicture(), 2000);
    QVERIFY(overlay.nsecsSincePresented() >= 1000000000 / 61);
}

// A flash whose picture was not ready at its time comes once it is, unless the next one is due within a
// second: then it is given up rather than shown just before another.
void FlashSchedulerTest::lateFlashNeverCrowdsTheNext()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    ModeTimer *period = rig.panel.PictureFlashTimer();
    for (const auto &[alreadyNs, shown] :
         {std::pair{qint64(0), true}, std::pair{qint64(4'500'000'000), false}}) {
        QVERIFY(rig.prepare());
        period->startBackdated(ModeTimer::Mode::Multiple, alreadyNs); // 5 s, then 0.5 s, to the next
        emit rig.overlay.owedFlashReady();
        QCOMPARE(rig.overlay.showingPicture(), shown);
        rig.scheduler.PictureFlashTime_Action();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.overlay.showingPicture(), 2000);
    }
    period->setMode(ModeTimer::Mode::Off);
}

// A message that waits for a person runs an event loop inside the flash, and the period's timer keeps
// running meanwhile: it must not start a second flash inside the first.
void FlashSchedulerTest::noFlashInsideAFlash()
{
    struct HoldingPrompter : test::RecordingPrompter
    {
        int depth = 0, deepest = 0;
        std::function<void()> periodEnds;
        void notice(const QString &text, Icon icon) override
        {
            deepest = std::max(deepest, ++depth);
            RecordingPrompter::notice(text, icon);
            // The person answers only once the period has ended meanwhile. A message inside it (the
            // fault) is answered at once, so that the fault ends as a count, not a recursion.
            if (depth == 1) {
                QEventLoop hold;
                QTimer::singleShot(20, &hold, [&hold, this] {
                    periodEnds();
                    hold.quit();
                });
                hold.exec();
            }
            --depth;
        }
    };
    HoldingPrompter prompter;
    SchedulerRig rig(prompter, {"gone1.jpg", "gone2.jpg", "gone3.jpg"});
    Window1 &panel = rig.panel;
    prompter.periodEnds = [&panel] { emit panel.PictureFlashTimer()->action(); };
    for (int flash = 0; flash < 3; ++flash) {
        QVERIFY(rig.prepare());
        emit panel.PictureFlashTimer()->action();
    }
    QCOMPARE(prompter.deepest, 1);
    QCOMPARE(prompter.texts(), (QStringList{"Image gone1.jpg is damaged and cannot be displayed!",
                                            "Image gone2.jpg is damaged and cannot be displayed!",
                                            "Image gone3.jpg is damaged and cannot be displayed!"}));
}

// The desktop is asked shortly before the flash is due; a lock that comes in between takes that
// answer back, and the flash asks again.
void FlashSchedulerTest::answerAskedAheadIsTakenBackByALock()
{
    test::RecordingPrompter prompter;
    SchedulerRig rig(prompter, {"g.png"});
    QVERIFY(twoColours(40, 30, Qt::green, Qt::green).save(rig.picture("g.png")));
    FlashVerdict desktop = FlashVerdict::Flash;
    int asked = 0;
    rig.scheduler.setGate([&] {
        ++asked;
        return desktop;
    });
    ModeTimer &period = *rig.panel.PictureFlashTimer();

    // Asked ahead, and not again at the flash.
    QVERIFY(rig.prepare());
    emit period.aboutToFire();
    QCOMPARE(asked, 1);
    emit period.action();
    QCOMPARE(asked, 1);
    QVERIFY(rig.overlay.showingPicture());
    rig.scheduler.takeDownNow();

    // A lock between the question and the flash: asked again, and no picture.
    emit period.aboutToFire();
    QCOMPARE(asked, 2);
    desktop = FlashVerdict::Locked;
    rig.scheduler.takeDownNow();
    emit period.action();
    QCOMPARE(asked, 3);
    QCOMPARE(rig.scheduler.lastVerdict(), FlashVerdict::Locked);
    QVERIFY(!rig.overlay.showingPicture());

    // An answer from long before the flash (a forewarning of a deadline that moved) is no answer for
    // it: asked again at the flash.
    desktop = FlashVerdict::Flash;
    emit period.aboutToFire();
    QCOMPARE(asked, 4);
    desktop = FlashVerdict::Locked;
    QElapsedTimer aged;
    aged.start();
    while (aged.elapsed() < 250)
        QTest::qWait(20);
    emit period.action();
    QCOMPARE(asked, 5);
    QVERIFY(!rig.overlay.showingPicture());
}

QTEST_MAIN(FlashSchedulerTest)
#include "tst_flash_scheduler.moc"
