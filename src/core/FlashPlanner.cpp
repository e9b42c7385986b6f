#include "FlashPlanner.h"

#include "AppState.h"
#include "FlashList.h"
#include "PictureChoice.h"

#include <QDir>
#include <QRandomGenerator>

namespace vantrel {

FlashPlanner::FlashPlanner(Links links, QObject *parent) : QObject(parent), m_links(std::move(links))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &FlashPlanner::plan);
    connect(&m_preparer, &FlashPreparer::prepared, this, &FlashPlanner::madeReady);
    connect(&m_links.flashList, &QAbstractItemModel::modelReset, this, &FlashPlanner::inputsChanged);
}

ScreenLayout FlashPlanner::layout() const
{
    return m_links.layout ? m_links.layout() : ScreenLayout();
}

ScreenMap FlashPlanner::mapIn(const ScreenLayout &layout) const
{
    // One target: that monitor, or the main one once it is gone. Several: every monitor at once.
    const int at = m_targets.size() == 1 ? layout.find(m_targets.first()) : -1;
    return layout.mapOf(at, m_targets.size() > 1);
}

ScreenMap FlashPlanner::map() const
{
    return mapIn(layout());
}

FlashInputs FlashPlanner::currentInputs() const
{
    const AppState &s = m_links.state;
    const ScreenLayout layout = this->layout();
    FlashInputs in;
    in.names = m_links.flashList.names();
    in.listPosition = s.ListPosition;
    in.random = s.randomOrder();
    in.fill = s.FillScreen;
    in.darkness = m_links.darkness ? m_links.darkness() : 0;
    in.maskLevel = s.MaskLevel;
    in.map = mapIn(layout);
    // The chosen monitor's size, known as soon as it is chosen; where the session places the flash,
    // the screen as the program has it.
    if (!layout.sessionPlaces && !layout.monitors.isEmpty()) {
        in.screenWidth = in.map.availableSize().width();
        in.screenHeight = in.map.availableSize().height();
    } else {
        in.screenWidth = s.ScreenWidth;
        in.screenHeight = s.ScreenHeight;
    }
    in.picturesFolder = m_links.picturesFolder;
    in.pictureScale = s.PictureScale;
    if (m_placement == PlacementMode::Random)
        in.placeSeed = m_placeSeed;
    // Every monitor at once, in one window over them all, transparent between the copies (without a
    // compositor the screen below is read and shows there, as for any see-through flash).
    // A monitor a full-screen program keeps free has no copy.
    if (m_targets.size() > 1)
        for (MonitorInfo m : layout.infos()) {
            if (!m_targets.contains(m.geometry))
                continue;
            m.geometry.translate(-in.map.origin());
            m.available.translate(-in.map.origin());
            in.monitors.append(m);
        }
    // Left at their defaults for pictures only, so that the phrases' list changing makes no picture again.
    if (m_content != FlashContent::Pictures) {
        in.content = m_content;
        in.phrases = m_phrases;
        in.phrasePosition = m_phrasePosition;
        in.wordsNext = m_wordsNext;
        in.phraseStyle = m_phraseStyle;
    }
    return in;
}

void FlashPlanner::setWords(FlashContent content, const QStringList &phrases, const PhraseStyle &style)
{
    if (content == m_content && phrases == m_phrases && style == m_phraseStyle)
        return;
    m_content = content;
    m_phrases = phrases;
    m_phraseStyle = style;
    if (content == FlashContent::Pictures)
        m_nextPhrase = false;
    inputsChanged();
}

bool FlashPlanner::nothingToFlash(const FlashInputs &in) const
{
    switch (in.content) {
    case FlashContent::Pictures:
        return in.names.isEmpty();
    case FlashContent::Words:
        return in.phrases.isEmpty();
    case FlashContent::Both:
        break;
    }
    return in.names.isEmpty() && in.phrases.isEmpty();
}

void FlashPlanner::setMonitors(MonitorMode mode, std::function<DesktopState()> desktop)
{
    m_monitorMode = mode;
    m_desktop = std::move(desktop);
    m_turn[0] = m_turn[1] = 0;
    m_randomMonitor = QRect();
    if (aim())
        inputsChanged();
}

bool FlashPlanner::aim()
{
    return aimFor(m_nextPhrase);
}

bool FlashPlanner::aimFor(bool phrase)
{
    // The map follows from the targets and the layout, read once here: the flash moved when the
    // targets did. Every monitor at once keeps its window over them all when a full-screen program
    // comes over one: only the copies move.
    const QList<QRect> targetsBefore = m_targets;
    m_targets.clear();
    const auto moved = [&] { return m_targets != targetsBefore; };
    const ScreenLayout layout = this->layout();
    // Where the compositor does not tell its outputs, it puts the picture on the one it chooses.
    if (layout.sessionPlaces)
        return moved();
    const QList<MonitorInfo> monitors = layout.infos();
    // With one monitor there is nothing to choose: the gate alone decides.
    const DesktopState desktop = m_desktop && monitors.size() > 1 ? m_desktop() : DesktopState();
    const QList<bool> spared = sparedMonitors(desktop, monitors);
    const auto choose = [&](QPoint pointer, const QRect &active, int turn) {
        return chooseFreeMonitors(monitors, spared, m_monitorMode, pointer, active, turn, m_links.randomizer);
    };
    QList<int> chosen;
    switch (m_monitorMode) {
    case MonitorMode::Main:
        chosen = choose(QPoint(), QRect(), 0);
        break;
    case MonitorMode::All:
        // One monitor left: the flash is an ordinary one there.
        for (const int i : choose(QPoint(), QRect(), 0))
            m_targets << monitors[i].geometry;
        return moved();
    case MonitorMode::Pointer:
        // Where the pointer is not known: as for a pointer on no monitor, the main one.
        if (layout.pointerUnknown)
            chosen = chooseFreeMonitors(monitors, spared, MonitorMode::Main, QPoint(), QRect(), 0,
                                        m_links.randomizer);
        else
            chosen = choose(m_links.pointer ? m_links.pointer() : QPoint(), QRect(), 0);
        break;
    case MonitorMode::Active:
        chosen = choose(QPoint(), desktop.activeWindow, 0);
        break;
    case MonitorMode::InTurn:
        chosen = choose(QPoint(), QRect(), m_turn[phrase ? 1 : 0]);
        break;
    case MonitorMode::Random: {
        // Drawn again when gone, or when a full-screen program has come over it and another is free.
        int at = -1;
        for (int i = 0; i < monitors.size(); ++i)
            if (monitors[i].geometry == m_randomMonitor)
                at = i;
        if (at < 0 || (spared.value(at) && spared.contains(false))) {
            const QList<int> drawn = choose(QPoint(), QRect(), 0);
            m_randomMonitor = drawn.isEmpty() ? QRect() : monitors[drawn.first()].geometry;
        }
        if (!m_randomMonitor.isEmpty())
            m_targets << m_randomMonitor;
        return moved();
    }
    }
    if (!chosen.isEmpty())
        m_targets << monitors[chosen.first()].geometry;
    return moved();
}

void FlashPlanner::setPlacement(PlacementMode mode)
{
    if (mode == m_placement)
        return;
    m_placement = mode;
    m_placeSeed = m_links.randomizer.generate() | 1u;
    inputsChanged();
}

void FlashPlanner::plan()
{
    m_settle.stop();
    aim();
    FlashInputs in = currentInputs();
    // Being made, it is made again when done if the state changed meanwhile; made for this state, it
    // is not decided again.
    if (m_preparer.busy() || m_preparer.readyFor(in))
        return;
    // The choice is made now, from the same generator the flash itself would draw from.
    if (in.content != FlashContent::Pictures) {
        int position = in.listPosition;
        int phrasePosition = in.phrasePosition;
        bool wordsNext = in.wordsNext;
        const int pictures = in.picturesFolder.isEmpty() ? 0 : int(in.names.size());
        const ContentRow next = chooseContent(in.content, pictures, int(in.phrases.size()), in.random,
                                              position, phrasePosition, wordsNext, m_links.randomizer);
        if (next.row < 0) {
            m_preparer.drop();
            return;
        }
        // Its kind known, so is its monitor in turn.
        if (next.phrase != m_nextPhrase) {
            m_nextPhrase = next.phrase;
            aim();
            in = currentInputs();
        }
        m_preparer.start(std::move(in),
                         FlashChoice{next.phrase, next.row, position, phrasePosition, wordsNext});
        return;
    }
    if (in.names.isEmpty() || in.picturesFolder.isEmpty()) {
        m_preparer.drop();
        return;
    }
    int position = in.listPosition;
    const int row =
        PictureChoice::ChooseNextRow(int(in.names.size()), in.random, position, m_links.randomizer);
    m_preparer.start(std::move(in), row, position);
}

void FlashPlanner::madeReady()
{
    // Made for a state that changed while it was being made: made again for the state now.
    plan();
    // A flash that found nothing ready comes now.
    if (m_owed && !m_preparer.busy() && m_preparer.readyFor(currentInputs())) {
        m_owed = false;
        emit owedReady();
    }
    emit prepared();
}

const PreparedFlash *FlashPlanner::preparedNow() const
{
    const PreparedFlash *ready = m_preparer.ready();
    return ready && ready->inputs == currentInputs() ? ready : nullptr;
}

void FlashPlanner::inputsChanged()
{
    m_settle.start();
}

void FlashPlanner::stop()
{
    m_settle.stop();
    m_preparer.stop();
}

FlashPlanner::Taken FlashPlanner::take()
{
    AppState &s = m_links.state;
    Taken taken;
    const FlashInputs now = currentInputs();
    if (nothingToFlash(now)) {
        // The choice still moves the list position, as it does with rows to choose from.
        if (now.content == FlashContent::Pictures)
            PictureChoice::ChooseNextRow(0, now.random, s.ListPosition, m_links.randomizer);
        return taken;
    }
    // Only a flash made ready on the worker is shown: none is ever read on the event loop, where a
    // large photo would freeze every window for a second or more.
    std::optional<PreparedFlash> ready = m_preparer.take(now);
    // Looked at again now: the file may have gone, or been replaced, since it was read.
    if (ready && !ready->phrase) {
        const PictureDecoder::FileStamp stamp =
            PictureDecoder::stampOf(QDir(now.picturesFolder).filePath(ready->name));
        if (stamp.exists() && stamp != ready->stamp)
            ready.reset();
    }
    if (!ready) {
        // This flash comes late, once it is made on the worker for the state as it is now.
        emit late();
        m_owed = true;
        ++m_lateFlashes;
        plan();
        taken.what = Taken::What::Owed;
        return taken;
    }
    s.ListPosition = ready->listPositionAfter;
    m_phrasePosition = ready->phrasePositionAfter;
    m_wordsNext = ready->wordsNextAfter;
    taken.what = Taken::What::Flash;
    taken.flash = std::move(ready);
    return taken;
}

void FlashPlanner::shown(bool phrase)
{
    // The next flash goes somewhere else.
    if (m_placement == PlacementMode::Random)
        m_placeSeed = m_links.randomizer.generate() | 1u;
    ++m_turn[phrase ? 1 : 0];
    m_randomMonitor = QRect();
}

} // namespace vantrel
