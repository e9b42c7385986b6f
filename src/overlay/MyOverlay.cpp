#include "MyOverlay.h"

#include "OverlaySetup.h"
#include "PictureChoice.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantrel {

MyOverlay::MyOverlay(Links links, QObject *parent)
    : EasyOverlayWindow(links.state, parent), m_links(std::move(links))
{
    connect(this, &NativeOverlayWindow::presented, this, [this] { m_presentedThisFlush = true; });
}

bool MyOverlay::LoadChosenPicture(int row)
{
    AppState &s = m_links.state;
    if (row < 0 || row >= m_links.flashList.count())
        throw std::out_of_range("no such row in the flash list");
    s.PictureName = m_links.flashList.names().at(row);
    if (m_links.paths.documentsFolder.isEmpty())
        throw std::runtime_error("no Documents folder");
    const QString path = QDir(m_links.paths.picturesFolder()).filePath(s.PictureName);
    if (!QFileInfo::exists(path)) {
        if (!m_toldDamaged.contains(s.PictureName)) {
            m_toldDamaged.insert(s.PictureName);
            m_links.prompter.notice(QStringLiteral("Image ") + s.PictureName +
                                        QStringLiteral(" is damaged and cannot be displayed!"),
                                    Prompter::Icon::Note);
        }
        return false;
    }
    // Decoded straight at the size it will be drawn: a large photo then costs what the screen shows.
    const PictureDecoder::Decoded picture = PictureDecoder::load(path, [&s](QSize size) {
        return PictureChoice::ComputePlacement(size, s.FillScreen, s.ScreenWidth, s.ScreenHeight,
                                               s.PictureScale)
            .drawn;
    });
    const QImage &pixels = picture.pixels;
    const QSize size = picture.size;
    s.CurrentPicture = pixels;
    s.CurrentPictureSize = pixels.isNull() ? QSize() : size;
    return true;
}

void MyOverlay::Event_Paint(EasyOverlayWindow *w)
{
    AppState &s = m_links.state;
    m_startTimerWhenFlushed = false;
    m_presentedThisFlush = false;
    try {
        const int row = PictureChoice::ChooseNextRow(m_links.flashList.count(), s.randomOrder(),
                                                     s.ListPosition, m_links.randomizer);
        if (!LoadChosenPicture(row))
            return;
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
    const PictureChoice::Placement p = PictureChoice::ComputePlacement(
        s.CurrentPictureSize, s.FillScreen, s.ScreenWidth, s.ScreenHeight, s.PictureScale);
    s.PictureScale = p.scale;
    s.PictureLeft = p.left;
    s.PictureTop = p.top;
    Picture prepared(p.canvas.width(), p.canvas.height());
    if (prepared.isNull())
        throw std::bad_alloc();
    s.PreparedPicture = prepared;

    const int W = s.CurrentPictureSize.width();
    const int H = s.CurrentPictureSize.height();
    if (s.FillScreen)
        InitOverlayForScaledPicture(*this, s, m_links.darkness(), W, H);
    else
        InitOverlayForPicture(*this, s, m_links.darkness(), W, H);

    const QRect drawn(QPoint(0, 0), p.drawn);
    {
        QPainter g(&s.PreparedPicture.image());
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.drawImage(drawn, s.CurrentPicture);
    }
    QImage &mask = s.PreparedPicture.mask();
    if (mask.isNull())
        throw std::bad_alloc();
    const int grey = int(std::trunc(s.MaskLevel));
    {
        QPainter m(&mask);
        m.fillRect(drawn, QColor(grey, grey, grey));
    }
    w->DrawPicture(s.PreparedPicture, 0, 0);
}

void MyOverlay::logPresented(const QString &name)
{
    // For tests and for finding out, from outside, which flashes the program itself put on screen.
    static const QByteArray path = qgetenv("VANTREL_FLASH_LOG");
    if (path.isEmpty())
        return;
    QFile log(QFile::decodeName(path));
    if (log.open(QIODevice::Append))
        log.write(QByteArray::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 0) + ' ' +
                  name.toUtf8() + '\n');
}

void MyOverlay::Event_Flushed()
{
    // The on-screen time runs from when the picture reached the screen, not from when it was drawn,
    // nor from now: what ran after the flush already counts. It ends when the picture has gone, so
    // taking it down begins as long before as that takes.
    if (m_presentedThisFlush)
        logPresented(m_links.state.PictureName);
    if (m_startTimerWhenFlushed && m_links.startOnscreenTime)
        m_links.startOnscreenTime(
            m_presentedThisFlush ? std::max<qint64>(nsecsSincePresented(), 0) + nsecsToHide() : 0);
    m_startTimerWhenFlushed = false;
}

} // namespace vantrel
