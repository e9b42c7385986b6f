#include "FlashScheduler.h"

#include "Window1.h"
#include "core/AppState.h"
#include "overlay/MyOverlay.h"
#include "overlay/OverlaySetup.h"
#include "overlay/ScreenWatch.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSlider>

namespace vantrel {

namespace {

// Asking the desktop takes a millisecond or two of round trips to the X server; done this long before
// the flash is due, it is not part of the flash's delay.
constexpr qint64 kForewarningNs = 20'000'000;
// This long before each flash the desktop is asked once more: what it tells only when asked has
// its answer in by the forewarning, and an overlay that left the desktop is mapped again (a few
// milliseconds) if the flash may come.
constexpr qint64 kMapAheadNs = 1'000'000'000;

} // namespace

FlashScheduler::FlashScheduler(AppState &state, MyOverlay &overlay, Window1 &panel, QObject *parent)
    : QObject(parent), m_state(state), m_overlay(overlay), m_panel(panel)
{
    connect(&m_frameFloor, &ModeTimer::action, this, &FlashScheduler::hide);
    connect(&panel, &Window1::flashDue, this, &FlashScheduler::PictureFlashTimer_Action);
    connect(&panel, &Window1::flashOver, this, &FlashScheduler::PictureFlashTime_Action);
    panel.PictureFlashTimer()->setForewarning(kForewarningNs);
    connect(panel.PictureFlashTimer(), &ModeTimer::aboutToFire, this, &FlashScheduler::forewarned);
    // The next picture is made ready ahead; what would change it has it made again.
    const auto changed = [this] { m_overlay.inputsChanged(); };
    connect(panel.Slider3(), &QSlider::valueChanged, this, changed);
    connect(panel.MyFillScreen(), &QCheckBox::toggled, this, changed);
    connect(panel.ListOrderButton(), &QRadioButton::toggled, this, changed);
    m_mapAhead.setSingleShot(true);
    connect(&m_mapAhead, &QTimer::timeout, this, &FlashScheduler::mapAheadIfFlashing);
    connect(&m_overlay, &MyOverlay::owedFlashReady, this, &FlashScheduler::lateFlash);
}

void FlashScheduler::lateFlash()
{
    // Late, but not so late that it crowds the next one, and never while paused.
    const qint64 left = m_panel.PictureFlashTimer()->nsecsLeft();
    if (m_flashing || left < kMapAheadNs) {
        MyOverlay::logFlash("\tskipped not ready");
        return;
    }
    PictureFlashTimer_Action();
}

void FlashScheduler::PictureFlashTimer_Action()
{
    // A message shown from inside a flash lets timers run; the next flash waits for this one.
    if (m_flashing)
        return;
    // A flash still waiting for its picture is given up for this one.
    m_overlay.forgetOwedFlash();
    // A lock the desktop told of since the forewarning takes its answer back now.
    if (m_catchUp)
        m_catchUp();
    if (m_gate) {
        // An answer from a forewarning of another deadline is no answer for this one.
        const bool fresh =
            m_earlyVerdict && m_earlyAt.isValid() && m_earlyAt.nsecsElapsed() < 5 * kForewarningNs;
        m_lastVerdict = fresh ? *m_earlyVerdict : askGate();
        m_earlyVerdict.reset();
        if (m_lastVerdict != FlashVerdict::Flash) {
            MyOverlay::logFlash("\tskipped " + describe(m_lastVerdict).toUtf8());
            // Nothing of ours stays over the desktop while flashes are held back.
            holdBack();
            expectFlashes();
            return;
        }
    }
    m_flashing = true;
    m_lockDuringFlash = false;
    // The monitor the flash was planned for, as it is now: monitors come and go.
    const QSize available = m_overlay.planner().map().availableSize();
    m_state.ScreenWidth = available.width();
    m_state.ScreenHeight = available.height();
    // A hold of the last flash still pending must not take this one down.
    m_frameFloor.setMode(ModeTimer::Mode::Off);
    InitOverlay(m_overlay, m_state, m_panel.Slider3()->value());
    m_overlayContext = m_overlay.Context();
    m_shownOn = m_overlay.flashTargets();
    m_overlay.Show();
    m_overlay.Refresh();
    m_flashing = false;
    // A lock told while the picture was on its way, before the overlay counted it as shown.
    if (m_lockDuringFlash) {
        m_lockDuringFlash = false;
        takeDownNow();
        return;
    }
    // A flash that put nothing on the screen has ended already.
    if (!m_overlay.showingPicture())
        m_overlay.PrepareNext();
}

FlashVerdict FlashScheduler::askGate()
{
    QElapsedTimer clock;
    clock.start();
    const FlashVerdict verdict = m_gate();
    m_lastGateNs = clock.nsecsElapsed();
    return verdict;
}

void FlashScheduler::forewarned()
{
    // A lock that comes after this takes the answer back (takeDownNow).
    m_earlyVerdict.reset();
    if (m_gate && !m_flashing) {
        m_earlyVerdict = askGate();
        m_earlyAt.start();
    }
    // The flash reads the screens from what is known; known as late as this. The pointer or the
    // active window may have moved to another monitor (the desktop was read just now, for the gate).
    const bool screens = m_overlay.screens().refresh();
    if (m_overlay.retarget() || screens)
        m_overlay.inputsChanged();
}

void FlashScheduler::PictureFlashTime_Action()
{
    // Even a 1 ms flash stays for one refresh of the monitor it is on, or it might never be seen: the
    // picture goes no sooner than a frame after it came.
    const qint64 frameNs = ScreenMap::frameNs(m_overlay.screens().layout().rates(), m_shownOn);
    const qint64 shown = m_overlay.nsecsSincePresented();
    if (m_overlay.showingPicture() && shown >= 0) {
        const qint64 waitNs = frameNs - shown;
        if (waitNs > 0) {
            m_frameFloor.startIn(waitNs);
            return;
        }
    }
    hide();
}

void FlashScheduler::takeDownNow()
{
    m_earlyVerdict.reset();
    if (m_flashing)
        m_lockDuringFlash = true;
    if (m_overlay.showingPicture())
        MyOverlay::logFlash("\ttaken down early");
    m_frameFloor.setMode(ModeTimer::Mode::Off);
    m_panel.PictureFlashTime()->setMode(ModeTimer::Mode::Off);
    hide();
}

void FlashScheduler::holdBack()
{
    m_mapAhead.stop();
    m_overlay.forgetOwedFlash();
    m_overlay.leaveDesktop();
}

void FlashScheduler::expectFlashes()
{
    const qint64 left = m_panel.PictureFlashTimer()->nsecsLeft();
    // Paused while a picture was on the screen: the overlay leaves with it.
    if (left < 0) {
        holdBack();
        return;
    }
    m_mapAhead.start(int(std::max<qint64>(left - kMapAheadNs, 0) / 1'000'000));
}

void FlashScheduler::mapAheadIfFlashing()
{
    if (m_panel.PictureFlashTimer()->nsecsLeft() < 0)
        return;
    const bool mayFlash = !m_gate || askGate() == FlashVerdict::Flash;
    const bool screens = m_overlay.screens().refresh();
    if (m_overlay.retarget() || screens)
        m_overlay.inputsChanged();
    if (mayFlash)
        m_overlay.readyAhead();
}

void FlashScheduler::hide()
{
    m_overlay.Hide();
    m_overlay.PrepareNext();
    expectFlashes();
}

} // namespace vantrel
