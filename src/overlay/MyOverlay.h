#pragma once

#include "EasyOverlayWindow.h"
#include "PreparedFlash.h"
#include "core/FlashChoices.h"
#include "core/FlashGate.h"
#include "core/Paths.h"

#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

class QRandomGenerator;

namespace vantrel {

class FlashList;
class Prompter;

// The overlay the pictures are flashed on. Its paint handler does the visible part of a flash: choose
// the picture, open it, place the window on its rectangle, compose it with the darkness and draw it.
// All but the last step are done ahead, on a worker thread, once the flash before has ended; the flash
// takes that work only if nothing that decides its outcome has changed since.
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
    // each picture put on screen, "\ttaken down early" when a lock took one down before its time.
    static void logFlash(const QByteArray &event);

    // Centred, or each flash at a place of its own where the whole picture fits.
    void setPlacement(PlacementMode mode);
    // Which monitor the flashes go to; `desktop` tells where the window with the focus is (global
    // device pixels) and where a full-screen program is, whose monitor is kept free.
    void setMonitors(MonitorMode mode, std::function<DesktopState()> desktop = {});
    // Chooses the next flash's monitor again, for where the pointer, the active window and a
    // full-screen program are now; whether that moved the flash.
    bool retarget();
    // The monitors the next flash goes to as last chosen, global device pixels; empty when the
    // session places it (Wayland without X11).
    QList<QRect> flashTargets() const { return m_targets; }

    // What is flashed: pictures, the checked phrases or both, and how phrases are drawn.
    void setWords(FlashContent content, const QStringList &phrases, const PhraseStyle &style);
    FlashContent content() const { return m_content; }
    // The phrase the flash under way, or the last one, showed; empty when that was a picture.
    QString shownPhrase() const { return m_shownPhrase ? m_shownPhraseText : QString(); }

    // Chooses the next flash's picture and makes it ready on a worker thread.
    void PrepareNext();
    // The overlay mapped ahead of a flash, with the pixels made ready for it sent along.
    void readyAhead();
    // Something a flash depends on may have changed: a picture made ready for the old state is made
    // again shortly, so that the next flash still finds it ready.
    void inputsChanged();
    // What the next flash depends on, as it stands now.
    FlashInputs currentInputs() const;
    bool preparing() const { return m_preparer.busy(); }
    // The program is ending: no flash is made ready any more.
    void stopPreparing();
    // How many times a phrase was drawn rather than taken as drawn for an earlier flash.
    int phraseDrawings() const { return m_preparer.phrases().drawings(); }
    // Whether the next flash would take a picture made ahead (waiting for one still being made).
    bool preparedForNow() const { return m_preparer.readyFor(currentInputs()); }
    // How many flashes found no picture ready for them (the state or the file had changed, or it was
    // still being made) and came late, once it was made on the worker.
    int lateFlashes() const { return m_lateFlashes; }
    // Whether a flash waits for its picture.
    bool owesFlash() const { return m_owed; }
    // The flash waited for comes no more (the next one is near, or flashing paused).
    void forgetOwedFlash();

signals:
    // The picture a flash waited for is ready: that flash may now be shown, late.
    void owedFlashReady();

public:
protected:
    void Event_Paint(EasyOverlayWindow *w) override;
    void Event_Flushed() override;

private:
    void sendAhead();
    void owe();
    void settleDebt();
    bool load(int row, std::optional<PreparedFlash> ready);
    void takePhrase(PreparedFlash ready);
    bool nothingToFlash(const FlashInputs &in) const;
    void compose(EasyOverlayWindow *w);

    Links m_links;
    bool m_startTimerWhenFlushed = false;
    bool m_presentedThisFlush = false;
    QSet<QString> m_toldDamaged;
    FlashPreparer m_preparer;
    PreparedFlash m_current; // what the flash under way shows
    int m_lateFlashes = 0;
    bool m_owed = false;
    QTimer m_settle; // a slider being dragged changes the inputs many times a second
    // A flash was shown: the next one goes to the next monitor in turn, or to another drawn at random.
    void nextMonitor();

    PlacementMode m_placement = PlacementMode::Centre;
    MonitorMode m_monitorMode = MonitorMode::Main;
    std::function<DesktopState()> m_desktop;
    QList<QRect> m_targets;
    int m_monitorTurn = 0;
    QRect m_randomMonitor;
    quint32 m_placeSeed = 1; // the next flash's place, when placed at random

    FlashContent m_content = FlashContent::Pictures;
    QStringList m_phrases;
    PhraseStyle m_phraseStyle;
    int m_phrasePosition = -1; // the last phrase shown in list order
    bool m_wordsNext = false;
    bool m_shownPhrase = false;
    QString m_shownPhraseText;
};

} // namespace vantrel
