#pragma once

#include "EasyOverlayWindow.h"
#include "core/FlashChoices.h"
#include "core/FlashGate.h"
#include "core/FlashPlanner.h"
#include "core/Paths.h"
#include "picture/PreparedFlash.h"

#include <QSet>
#include <functional>
#include <optional>

class QRandomGenerator;

namespace vantrel {

class FlashList;
class Prompter;

// The overlay the flashes are shown on. Its paint handler does the visible part of a flash: it takes
// what its planner decided and made ready ahead (the picture or phrase for its monitor, composed with
// the darkness, and the seed of its place), makes the window anew at the picture's rectangle and hands
// it the composed pixels.
class MyOverlay : public EasyOverlayWindow
{
    Q_OBJECT
public:
    struct Links
    {
        AppState &state;
        const FlashList &flashList;
        QRandomGenerator &randomizer;
        Paths paths;
        Prompter &prompter;
        std::function<int()> darkness; // the darkness slider's value now
        // PictureFlashTime to single mode, its countdown already `usedNs` under way
        std::function<void(qint64 usedNs)> startOnscreenTime;
    };

    explicit MyOverlay(Links links, QObject *parent = nullptr);

    // False when the file is missing (the user has been told, once a run for each name, in a message
    // that leaves the keyboard with the program the user works in). Throws when `row` is not in the list.
    // Reads the file on the calling thread: flashes never call it, they take what was made ready.
    bool LoadChosenPicture(int row);

    // With VANTREL_FLASH_LOG set, appends "<ms since the epoch><event>" to that file: " <name>" for
    // each picture put on screen, "\tphrase <text>" for each phrase, "\tlate" for a flash that found
    // nothing ready, "\tskipped <reason>" for one held back, "\ttaken down early" when a lock took one
    // down before its time.
    static void logFlash(const QByteArray &event);

    // The flashes' planner: what, where and when ready.
    FlashPlanner &planner() { return m_planner; }
    const FlashPlanner &planner() const { return m_planner; }

    // Centred, or each flash at a place of its own where the whole picture fits.
    void setPlacement(PlacementMode mode) { m_planner.setPlacement(mode); }
    // Which monitor the flashes go to; `desktop` tells where the window with the focus is (global
    // device pixels) and where a full-screen program is, whose monitor is kept free.
    void setMonitors(MonitorMode mode, std::function<DesktopState()> desktop = {})
    {
        m_planner.setMonitors(mode, std::move(desktop));
    }
    // Chooses the next flash's monitor again, for where the pointer, the active window and a
    // full-screen program are now; whether that moved the flash.
    bool retarget() { return m_planner.aim(); }
    // The monitors the next flash goes to as last chosen, global device pixels; empty when the
    // session places it (Wayland without X11).
    QList<QRect> flashTargets() const { return m_planner.targets(); }

    // What is flashed: pictures, the checked phrases or both, and how phrases are drawn.
    void setWords(FlashContent content, const QStringList &phrases, const PhraseStyle &style)
    {
        m_planner.setWords(content, phrases, style);
    }
    FlashContent content() const { return m_planner.content(); }
    // The phrase the flash under way, or the last one, showed; empty when that was a picture.
    QString shownPhrase() const { return m_shownPhrase ? m_shownPhraseText : QString(); }

    // Decides the next flash and makes it ready on a worker thread.
    void PrepareNext() { m_planner.plan(); }
    // The overlay mapped ahead of a flash, with the pixels made ready for it sent along.
    void readyAhead();
    // Something a flash depends on may have changed: a picture made ready for the old state is made
    // again shortly, so that the next flash still finds it ready.
    void inputsChanged() { m_planner.inputsChanged(); }
    // What the next flash depends on, as it stands now.
    FlashInputs currentInputs() const { return m_planner.currentInputs(); }
    bool preparing() const { return m_planner.preparing(); }
    // The program is ending: no flash is made ready any more.
    void stopPreparing() { m_planner.stop(); }
    // How many times a phrase was drawn rather than taken as drawn for an earlier flash.
    int phraseDrawings() const { return m_planner.phraseDrawings(); }
    // Whether the next flash would take a picture made ahead (waiting for one still being made).
    bool preparedForNow() const { return m_planner.ready(); }
    // How many flashes found no picture ready for them (the state or the file had changed, or it was
    // still being made) and came late, once it was made on the worker.
    int lateFlashes() const { return m_planner.lateFlashes(); }
    // Whether a flash waits for its picture.
    bool owesFlash() const { return m_planner.owes(); }
    // The flash waited for comes no more (the next one is near, or flashing paused).
    void forgetOwedFlash() { m_planner.forgetOwed(); }

signals:
    // The picture a flash waited for is ready: that flash may now be shown, late.
    void owedFlashReady();

protected:
    void Event_Paint(EasyOverlayWindow *w) override;
    void Event_Flushed() override;

private:
    void sendAhead();
    bool load(int row, std::optional<PreparedFlash> ready);
    void takePhrase(PreparedFlash ready);
    void compose(EasyOverlayWindow *w);

    Links m_links;
    FlashPlanner m_planner;
    bool m_startTimerWhenFlushed = false;
    bool m_presentedThisFlush = false;
    QSet<QString> m_toldDamaged;
    PreparedFlash m_current; // what the flash under way shows
    bool m_shownPhrase = false;
    QString m_shownPhraseText;
};

} // namespace vantrel
