#pragma once

#include "FlashChoices.h"
#include "FlashGate.h"
#include "ScreenLayout.h"
#include "picture/PreparedFlash.h"

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>

class QRandomGenerator;

namespace vantrel {

struct AppState;
class FlashList;

// Decides each flash once, ahead of it: what it shows (a picture or a phrase, which row), on which
// monitor and where, from the options, the rows and phrases, the screen layout and the desktop; has
// it made ready on a worker; and says when the next flash is ready or owed. It knows no window: the
// overlay takes what it made and puts it on the screen.
class FlashPlanner : public QObject
{
    Q_OBJECT
public:
    struct Links
    {
        AppState &state; // the list position and order, fill, mask and scale
        const FlashList &flashList;
        QRandomGenerator &randomizer;
        QString picturesFolder;               // empty without a Documents folder
        std::function<int()> darkness;        // the darkness slider's value now
        std::function<ScreenLayout()> layout; // the monitors as they stand
        std::function<QPoint()> pointer;      // global device pixels
    };

    explicit FlashPlanner(Links links, QObject *parent = nullptr);

    // Centred, or each flash at a place of its own where the whole picture fits.
    void setPlacement(PlacementMode mode);
    // Which monitor the flashes go to; `desktop` tells where the window with the focus is (global
    // device pixels) and where a full-screen program is, whose monitor is kept free.
    void setMonitors(MonitorMode mode, std::function<DesktopState()> desktop = {});
    // What is flashed: pictures, the checked phrases or both, and how phrases are drawn.
    void setWords(FlashContent content, const QStringList &phrases, const PhraseStyle &style);
    FlashContent content() const { return m_content; }

    // Chooses the next flash's monitor again, for where the pointer, the active window and a
    // full-screen program are now (and for monitors gone); whether that moved the flash.
    bool aim();
    // The monitors the next flash goes to, global device pixels; empty when the session places it.
    QList<QRect> targets() const { return m_targets; }
    // The overlay's coordinates for the next flash: on its monitor, cut to it; with several targets,
    // every monitor at once, in one window over them all.
    ScreenMap map() const;

    // Decides the next flash, if it is not decided for things as they stand, and has it made ready.
    void plan();
    // Something a flash depends on may have changed: a flash made ready for the old state is decided
    // and made again shortly, so that the next flash still finds it ready.
    void inputsChanged();
    // What the next flash depends on, as it stands now.
    FlashInputs currentInputs() const;
    bool preparing() const { return m_preparer.busy(); }
    // Whether the next flash would take a flash made ahead (waiting for one still being made).
    bool ready() const { return m_preparer.readyFor(currentInputs()); }
    // The flash made ready for things as they stand now, if there is one.
    const PreparedFlash *preparedNow() const;
    // The program is ending: nothing more is made ready.
    void stop();
    int phraseDrawings() const { return m_preparer.phrases().drawings(); }

    struct Taken
    {
        enum class What
        {
            Nothing, // nothing to flash: no row, no phrase
            Owed,    // not ready: the flash comes late, once it is (owedReady)
            Flash,
        } what = What::Nothing;
        std::optional<PreparedFlash> flash;
    };
    // At the flash: the flash made for it, its choice now made (the list positions moved, the next
    // flash going to the next monitor in turn and to a place of its own).
    Taken take();
    // A flash taken was put on the screen: the next goes to the next monitor in turn (of its kind),
    // or to another drawn at random, and to a place of its own.
    void shown(bool phrase);
    bool owes() const { return m_owed; }
    // The flash waited for comes no more (the next one is near, or flashing paused).
    void forgetOwed() { m_owed = false; }
    // How many flashes found nothing ready and came late.
    int lateFlashes() const { return m_lateFlashes; }

signals:
    // A flash has been made ready for things as they stand.
    void prepared();
    // A flash found nothing ready: it comes late.
    void late();
    // The flash a flash waited for is ready: that flash may now be shown, late.
    void owedReady();

private:
    bool nothingToFlash(const FlashInputs &in) const;
    void madeReady();
    // The monitors for a flash of the kind `phrase` as things stand; whether they changed.
    bool aimFor(bool phrase);
    ScreenLayout layout() const;
    ScreenMap mapIn(const ScreenLayout &layout) const;

    Links m_links;
    FlashPreparer m_preparer;
    QTimer m_settle; // a slider being dragged changes the inputs many times a second
    bool m_owed = false;
    int m_lateFlashes = 0;

    PlacementMode m_placement = PlacementMode::Centre;
    quint32 m_placeSeed = 1; // the next flash's place, when placed at random
    MonitorMode m_monitorMode = MonitorMode::Main;
    std::function<DesktopState()> m_desktop;
    QList<QRect> m_targets; // the next flash's monitors, global device pixels
    // Each kind takes the monitors in turn on its own, so that with pictures and phrases taking turns
    // each monitor gets both.
    int m_turn[2] = {0, 0};
    QRect m_randomMonitor;
    bool m_nextPhrase = false; // the kind of the flash decided last

    FlashContent m_content = FlashContent::Pictures;
    QStringList m_phrases;
    PhraseStyle m_phraseStyle;
    int m_phrasePosition = -1; // the last phrase shown in list order
    bool m_wordsNext = false;
};

} // namespace vantrel
