#include "MyOverlay.h"

#include "OverlaySetup.h"
#include "ScreenWatch.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/PictureChoice.h"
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

namespace {

// Where the pointer is, global device pixels: Qt tells it in logical pixels, scaled from the top-left
// corner of its screen.
QPoint pointerInDevicePixels()
{
    const QPoint logical = QCursor::pos();
    if (const QScreen *screen = QGuiApplication::screenAt(logical)) {
        const QPoint origin = screen->geometry().topLeft();
        return ((logical - origin) * screen->devicePixelRatio()) + origin;
    }
    return logical;
}

} // namespace

MyOverlay::MyOverlay(Links links, QObject *parent)
    : EasyOverlayWindow(links.state, parent), m_links(std::move(links)),
      m_planner({m_links.state, m_links.flashList, m_links.randomizer,
                 m_links.paths.documentsFolder.isEmpty() ? QString() : m_links.paths.picturesFolder(),
                 m_links.darkness, [this] { return screens().layout(); }, pointerInDevicePixels})
{
    connect(this, &NativeOverlayWindow::presented, this, [this] { m_presentedThisFlush = true; });
    connect(&m_planner, &FlashPlanner::late, this, [] { logFlash("\tlate"); });
    connect(&m_planner, &FlashPlanner::owedReady, this, &MyOverlay::owedFlashReady);
    // Made for the state as it stands, its pixels go to the X server now rather than at the flash.
    connect(&m_planner, &FlashPlanner::prepared, this, &MyOverlay::sendAhead);
}

void MyOverlay::sendAhead()
{
    if (const PreparedFlash *ready = m_planner.preparedNow())
        uploadAhead(ready->composed);
}

void MyOverlay::readyAhead()
{
    if (mapped())
        return;
    mapAhead();
    sendAhead();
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
        FlashPlanner::Taken taken = m_planner.take();
        if (taken.what == FlashPlanner::Taken::What::Nothing)
            throw std::out_of_range("no picture to flash");
        if (taken.what == FlashPlanner::Taken::What::Owed)
            return;
        std::optional<PreparedFlash> &ready = taken.flash;
        // The window's coordinates are the monitor's the flash was made for.
        screens().setFlashMonitor(ready->inputs.map.monitor, !ready->inputs.monitors.isEmpty());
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

void MyOverlay::compose(EasyOverlayWindow *w)
{
    AppState &s = m_links.state;
    Close();
    // A phrase is drawn at the size its font gives it, never scaled to the screen.
    const bool fill = s.FillScreen && !m_shownPhrase;
    // On the monitor it was made for.
    const int width = m_current.inputs.screenWidth;
    const int height = m_current.inputs.screenHeight;
    PictureChoice::Placement p =
        PictureChoice::ComputePlacement(s.CurrentPictureSize, fill, width, height, s.PictureScale);
    PictureChoice::PlaceAtRandom(p, width, height, m_current.inputs.placeSeed);
    // On every monitor at once the window is the one made ahead, over them all.
    const bool spans = m_current.spans;
    if (spans) {
        p.left = m_current.window.left();
        p.top = m_current.window.top();
        p.drawn = m_current.window.size();
    }
    m_planner.shown(m_shownPhrase);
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
