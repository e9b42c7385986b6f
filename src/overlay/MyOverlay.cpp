#include "MyOverlay.h"

#include "OverlaySetup.h"
#include "PictureChoice.h"
#include "ScreenMap.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Prompter.h"
#include "picture/PictureDecoder.h"
#include "platform/X11.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantrel {

MyOverlay::MyOverlay(Links links, QObject *parent)
    : EasyOverlayWindow(links.state, parent), m_links(std::move(links))
{
    connect(this, &NativeOverlayWindow::presented, this, [this] { m_presentedThisFlush = true; });
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &MyOverlay::PrepareNext);
    // Made for a state that changed while it was being made: made again for the state now.
    connect(&m_preparer, &FlashPreparer::prepared, this, &MyOverlay::PrepareNext);
    // A flash that found nothing ready comes now.
    connect(&m_preparer, &FlashPreparer::prepared, this, &MyOverlay::settleDebt);
    // Made for the state as it stands, its pixels go to the X server now rather than at the flash.
    connect(&m_preparer, &FlashPreparer::prepared, this, &MyOverlay::sendAhead);
    connect(&m_links.flashList, &QAbstractItemModel::modelReset, this, &MyOverlay::inputsChanged);
}

FlashInputs MyOverlay::currentInputs() const
{
    const AppState &s = m_links.state;
    FlashInputs in;
    in.names = m_links.flashList.names();
    in.listPosition = s.ListPosition;
    in.random = s.randomOrder();
    in.fill = s.FillScreen;
    in.darkness = m_links.darkness ? m_links.darkness() : 0;
    in.maskLevel = s.MaskLevel;
    in.screenWidth = s.ScreenWidth;
    in.screenHeight = s.ScreenHeight;
    in.map = ScreenMap::current();
    if (!m_links.paths.documentsFolder.isEmpty())
        in.picturesFolder = m_links.paths.picturesFolder();
    in.pictureScale = s.PictureScale;
    if (m_placement == PlacementMode::Random)
        in.placeSeed = m_placeSeed;
    // Every monitor at once, in one window over them all, transparent between the copies (without a
    // compositor the screen below is read and shows there, as for any see-through flash).
    // A monitor a full-screen program keeps free has no copy.
    if (m_monitorMode == MonitorMode::All && X11::connection()) {
        const QList<MonitorInfo> monitors = ScreenMap::monitorInfos();
        if (monitors.size() > 1 && m_targets.size() > 1)
            for (MonitorInfo m : monitors) {
                if (!m_targets.contains(m.geometry))
                    continue;
                m.geometry.translate(-in.map.origin());
                m.available.translate(-in.map.origin());
                in.monitors.append(m);
            }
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

void MyOverlay::setWords(FlashContent content, const QStringList &phrases, const PhraseStyle &style)
{
    if (content == m_content && phrases == m_phrases && style == m_phraseStyle)
        return;
    m_content = content;
    m_phrases = phrases;
    m_phraseStyle = style;
    inputsChanged();
}

bool MyOverlay::nothingToFlash(const FlashInputs &in) const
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

void MyOverlay::setMonitors(MonitorMode mode, std::function<DesktopState()> desktop)
{
    m_monitorMode = mode;
    m_desktop = std::move(desktop);
    m_monitorTurn = 0;
    m_randomMonitor = QRect();
    if (retarget())
        inputsChanged();
}

bool MyOverlay::retarget()
{
    // Without an X server the layer shell puts the picture on the output the compositor chooses.
    m_targets.clear();
    if (!X11::connection())
        return ScreenMap::setFlashMonitor(QRect());
    const QList<MonitorInfo> monitors = ScreenMap::monitorInfos();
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
        for (const int i : choose(QPoint(), QRect(), 0))
            m_targets << monitors[i].geometry;
        // One monitor left: the flash is an ordinary one there.
        return ScreenMap::setFlashMonitor(m_targets.size() == 1 && monitors.size() > 1 ? m_targets.first()
                                                                                       : QRect());
    case MonitorMode::Pointer: {
        // Qt tells the pointer in logical pixels, scaled from the top-left corner of its screen.
        const QPoint logical = QCursor::pos();
        QPoint device = logical;
        if (const QScreen *screen = QGuiApplication::screenAt(logical)) {
            const QPoint origin = screen->geometry().topLeft();
            device = ((logical - origin) * screen->devicePixelRatio()) + origin;
        }
        chosen = choose(device, QRect(), 0);
        break;
    }
    case MonitorMode::Active:
        chosen = choose(QPoint(), desktop.activeWindow, 0);
        break;
    case MonitorMode::InTurn:
        chosen = choose(QPoint(), QRect(), m_monitorTurn);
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
        return ScreenMap::setFlashMonitor(m_randomMonitor);
    }
    }
    if (!chosen.isEmpty())
        m_targets << monitors[chosen.first()].geometry;
    return ScreenMap::setFlashMonitor(chosen.isEmpty() ? QRect() : monitors[chosen.first()].geometry);
}

void MyOverlay::nextMonitor()
{
    if (m_monitorMode == MonitorMode::InTurn)
        ++m_monitorTurn;
    else if (m_monitorMode == MonitorMode::Random)
        m_randomMonitor = QRect();
}

void MyOverlay::setPlacement(PlacementMode mode)
{
    if (mode == m_placement)
        return;
    m_placement = mode;
    m_placeSeed = m_links.randomizer.generate() | 1u;
    inputsChanged();
}

void MyOverlay::PrepareNext()
{
    m_settle.stop();
    retarget();
    FlashInputs in = currentInputs();
    // Being made, it is made again when done if the state changed meanwhile; made for this state, it
    // is not drawn again.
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

void MyOverlay::sendAhead()
{
    const PreparedFlash *ready = m_preparer.ready();
    if (ready && ready->inputs == currentInputs())
        uploadAhead(ready->composed);
}

void MyOverlay::readyAhead()
{
    if (mapped())
        return;
    mapAhead();
    sendAhead();
}

void MyOverlay::inputsChanged()
{
    m_settle.start();
}

void MyOverlay::stopPreparing()
{
    m_settle.stop();
    m_preparer.stop();
}

bool MyOverlay::LoadChosenPicture(int row)
{
    return load(row, std::nullopt);
}

bool MyOverlay::load(int row, std::optional<PreparedFlash> ready)
{
    AppState &s = m_links.state;
    if (row < 0 || row >= m_links.flashList.count())
        throw std::out_of_range("no such row in the flash list");
    s.PictureName = m_links.flashList.names().at(row);
    if (m_links.paths.documentsFolder.isEmpty())
        throw std::runtime_error("no Documents folder");
    // Looked at again now, whatever was found when it was made ready: the file may have gone since.
    const QString path = QDir(m_links.paths.picturesFolder()).filePath(s.PictureName);
    const PictureDecoder::FileStamp now = PictureDecoder::stampOf(path);
    if (!now.exists()) {
        if (!m_toldDamaged.contains(s.PictureName)) {
            m_toldDamaged.insert(s.PictureName);
            m_links.prompter.notice(QStringLiteral("Image ") + s.PictureName +
                                        QStringLiteral(" is damaged and cannot be displayed!"),
                                    Prompter::Icon::Note);
        }
        return false;
    }
    // Asked for by row, or replaced since it was made ready: read here, where nothing waits on it.
    if (!ready || ready->name != s.PictureName || ready->stamp != now)
        ready = PreparedFlash::make(currentInputs(), row, s.ListPosition);
    m_current = std::move(*ready);
    m_shownPhrase = false;
    // A picture refused for its size is named once, as a missing one is: it would never flash, and
    // without a word the user could not tell why.
    if (m_current.refused == PictureDecoder::Refusal::MemoryLimit && !m_toldDamaged.contains(s.PictureName)) {
        m_toldDamaged.insert(s.PictureName);
        m_links.prompter.notice(QStringLiteral("Image ") + s.PictureName +
                                    QStringLiteral(" is too large to decode within the memory limit and "
                                                   "cannot be displayed!"),
                                Prompter::Icon::Note);
    }
    const Picture &picture = m_current.picture;
    s.CurrentPicture = picture.image();
    s.CurrentPictureSize = picture.isNull() ? QSize() : m_current.size;
    return true;
}

void MyOverlay::takePhrase(PreparedFlash ready)
{
    AppState &s = m_links.state;
    m_current = std::move(ready);
    m_shownPhrase = true;
    m_shownPhraseText = m_current.name;
    s.CurrentPicture = m_current.picture.image();
    s.CurrentPictureSize = m_current.picture.isNull() ? QSize() : m_current.size;
}

void MyOverlay::Event_Paint(EasyOverlayWindow *w)
{
    AppState &s = m_links.state;
    m_startTimerWhenFlushed = false;
    m_presentedThisFlush = false;
    try {
        const FlashInputs now = currentInputs();
        if (nothingToFlash(now)) {
            // The choice still moves the list position, as it does with rows to choose from.
            if (now.content == FlashContent::Pictures)
                PictureChoice::ChooseNextRow(0, now.random, s.ListPosition, m_links.randomizer);
            throw std::out_of_range("no picture to flash");
        }
        // Only a picture made ready on the worker is shown: none is ever read on the event loop,
        // where a large photo would freeze every window for a second or more.
        std::optional<PreparedFlash> ready = m_preparer.take(now);
        if (!ready) {
            owe();
            return;
        }
        if (!ready->phrase) {
            // Looked at again now: the file may have gone, or been replaced, since it was read.
            const QString path = QDir(now.picturesFolder).filePath(ready->name);
            const PictureDecoder::FileStamp stamp = PictureDecoder::stampOf(path);
            if (stamp.exists() && stamp != ready->stamp) {
                owe();
                return;
            }
        }
        s.ListPosition = ready->listPositionAfter;
        m_phrasePosition = ready->phrasePositionAfter;
        m_wordsNext = ready->wordsNextAfter;
        if (ready->phrase) {
            takePhrase(std::move(*ready));
        } else {
            // Read before the move: the order a call's arguments are made in is the compiler's.
            const int row = ready->row;
            if (!load(row, std::move(ready)))
                return;
        }
        if (!s.CurrentPicture.isNull())
            compose(w);
        m_startTimerWhenFlushed = true;
    } catch (...) {
        // Whatever went wrong, the flash ends on time; the last composed picture, if any, is what shows.
        w->setTransparency(s.CurrentDarkness);
        w->DrawPicture(s.PreparedPicture, 0, 0);
        m_startTimerWhenFlushed = true;
    }
}

void MyOverlay::owe()
{
    // This flash comes late, once its picture is made on the worker for the state as it is now.
    logFlash("\tlate");
    m_owed = true;
    ++m_lateFlashes;
    PrepareNext();
}

void MyOverlay::settleDebt()
{
    if (!m_owed || m_preparer.busy() || !m_preparer.readyFor(currentInputs()))
        return;
    m_owed = false;
    emit owedFlashReady();
}

void MyOverlay::forgetOwedFlash()
{
    m_owed = false;
}

void MyOverlay::compose(EasyOverlayWindow *w)
{
    AppState &s = m_links.state;
    Close();
    // A phrase is drawn at the size its font gives it, never scaled to the screen.
    const bool fill = s.FillScreen && !m_shownPhrase;
    PictureChoice::Placement p = PictureChoice::ComputePlacement(s.CurrentPictureSize, fill, s.ScreenWidth,
                                                                 s.ScreenHeight, s.PictureScale);
    PictureChoice::PlaceAtRandom(p, s.ScreenWidth, s.ScreenHeight, m_current.inputs.placeSeed);
    // On every monitor at once the window is the one made ahead, over them all.
    const bool spans = m_current.spans;
    if (spans) {
        p.left = m_current.window.left();
        p.top = m_current.window.top();
        p.drawn = m_current.window.size();
    }
    // The next flash goes somewhere else.
    if (m_placement == PlacementMode::Random)
        m_placeSeed = m_links.randomizer.generate() | 1u;
    nextMonitor();
    s.PictureScale = p.scale;
    s.PictureLeft = p.left;
    s.PictureTop = p.top;
    s.PreparedPicture = m_current.picture;

    const int W = spans ? p.drawn.width() : s.CurrentPictureSize.width();
    const int H = spans ? p.drawn.height() : s.CurrentPictureSize.height();
    if (fill && !spans)
        InitOverlayForScaledPicture(*this, s, m_links.darkness(), W, H);
    else
        InitOverlayForPicture(*this, s, m_links.darkness(), W, H);

    // The pixels composed ahead are the window's as they stand; drawn afresh only if the window is
    // not where they were composed for.
    const bool sameWindow = m_current.window == QRect(QPoint(p.left, p.top), p.drawn) &&
                            m_current.part == Context().visibleRect();
    if (!sameWindow || !w->SetComposedPixels(m_current.composed))
        w->DrawPicture(s.PreparedPicture, m_current.part.x(), m_current.part.y());
    // Kept by the window and the state from here on; no second copy waits here.
    m_current = PreparedFlash();
}

void MyOverlay::logFlash(const QByteArray &event)
{
    // For tests and for finding out, from outside, what the program itself did on screen.
    static const QByteArray path = qgetenv("VANTREL_FLASH_LOG");
    if (path.isEmpty())
        return;
    QFile log(QFile::decodeName(path));
    if (log.open(QIODevice::Append))
        log.write(QByteArray::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 0) + event + '\n');
}

void MyOverlay::Event_Flushed()
{
    // The on-screen time runs from when the picture reached the screen, not from when it was drawn,
    // nor from now: what ran after the flush already counts. It ends when the picture has gone, so
    // taking it down begins as long before as that takes.
    if (m_presentedThisFlush)
        logFlash(m_shownPhrase ? "\tphrase " + m_shownPhraseText.toUtf8()
                               : ' ' + m_links.state.PictureName.toUtf8());
    if (m_startTimerWhenFlushed && m_links.startOnscreenTime)
        m_links.startOnscreenTime(
            m_presentedThisFlush ? std::max<qint64>(nsecsSincePresented(), 0) + nsecsToHide() : 0);
    m_startTimerWhenFlushed = false;
}

} // namespace vantrel
