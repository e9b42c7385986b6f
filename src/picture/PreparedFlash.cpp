#include "PreparedFlash.h"

#include "ContextTypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace vantrel {

bool FlashInputs::operator==(const FlashInputs &o) const
{
    return names == o.names && listPosition == o.listPosition && random == o.random && fill == o.fill &&
           darkness == o.darkness && maskLevel == o.maskLevel && screenWidth == o.screenWidth &&
           screenHeight == o.screenHeight && map == o.map && picturesFolder == o.picturesFolder &&
           placeSeed == o.placeSeed && content == o.content && phrases == o.phrases &&
           phrasePosition == o.phrasePosition && wordsNext == o.wordsNext && phraseStyle == o.phraseStyle &&
           monitors == o.monitors;
}

namespace {

// The flash's pixels from `pixels`, the part of its window seen: with the darkness as transparency.
void composeWith(PreparedFlash &f, const QImage &pixels, double maskLevel, bool opaque)
{
    QImage mask(pixels.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return;
    const int grey = int(std::trunc(maskLevel));
    mask.fill(QColor(grey, grey, grey));
    // At full darkness an opaque picture, as decoded, is its own composition; said so by its format,
    // it needs nothing of what lies below.
    if (grey <= 0 && opaque)
        f.composed = pixels.convertToFormat(QImage::Format_RGB32);
    else
        f.composed = CreateContextImage(pixels, mask).image;
    f.picture = Picture(pixels, mask);
}

// Where each monitor's copy goes, for a picture of `drawn` size placed on the main monitor at
// `mainPlace`: on the others as it would be placed there. With the monitor each copy is cut to.
QList<QPair<QRect, QRect>> copiesOnEachMonitor(const FlashInputs &in, const QRect &mainPlace)
{
    QList<QPair<QRect, QRect>> copies;
    for (const MonitorInfo &m : in.monitors) {
        if (m.main) {
            copies.append({mainPlace, m.geometry});
            continue;
        }
        const QRect area = m.available;
        PictureChoice::Placement q = PictureChoice::ComputePlacement(mainPlace.size(), false, area.width(),
                                                                     area.height(), in.pictureScale);
        PictureChoice::PlaceAtRandom(q, area.width(), area.height(), in.placeSeed);
        copies.append({QRect(area.topLeft() + QPoint(q.left, q.top), mainPlace.size()), m.geometry});
    }
    return copies;
}

// The part of the picture any copy shows, in the picture's coordinates.
QRect partShownOnMonitors(const FlashInputs &in, const QRect &mainPlace)
{
    QRect part;
    for (const auto &[place, monitor] : copiesOnEachMonitor(in, mainPlace))
        part |= (place & monitor).translated(-place.topLeft());
    return part;
}

// Every monitor at once: `pixels` (the part `part` of the picture placed on the main monitor at
// `mainPlace`) copied onto each monitor, each copy cut to its own monitor, in one window over them all
// that is transparent between them. One window shows and goes at one time on every monitor.
void spanMonitors(PreparedFlash &f, const FlashInputs &in, const QImage &pixels, const QRect &part,
                  const QRect &mainPlace)
{
    const QList<QPair<QRect, QRect>> copies = copiesOnEachMonitor(in, mainPlace);
    QRect span;
    for (const auto &[place, monitor] : copies)
        span |= place & monitor;
    QImage canvas(span.size(), QImage::Format_ARGB32_Premultiplied);
    if (span.isEmpty() || canvas.isNull())
        return;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        for (const auto &[place, monitor] : copies) {
            painter.setClipRect((place & monitor).translated(-span.topLeft()));
            painter.drawImage(place.topLeft() + part.topLeft() - span.topLeft(), pixels);
        }
    }
    f.spans = true;
    f.window = span;
    f.part = QRect(QPoint(0, 0), span.size());
    composeWith(f, canvas, in.maskLevel, false);
}

PreparedFlash makePhrase(const FlashInputs &in, const FlashChoice &choice, PhraseCache *phrases)
{
    PreparedFlash f;
    f.inputs = in;
    f.row = choice.row;
    f.listPositionAfter = choice.listPositionAfter;
    f.phrase = true;
    f.phrasePositionAfter = choice.phrasePositionAfter;
    f.wordsNextAfter = choice.wordsNextAfter;
    if (choice.row < 0 || choice.row >= in.phrases.size())
        return f;
    f.name = in.phrases.at(choice.row);
    PhraseStyle style = in.phraseStyle;
    style.scale = in.map.ratio;
    // Each phrase is drawn once for its look and screen: its later flashes only compose it.
    const int width = in.screenWidth * 4 / 5;
    const QImage drawn = phrases ? phrases->draw(f.name, style, width, in.screenHeight)
                                 : drawPhrase(f.name, style, width, in.screenHeight);
    f.size = drawn.size();
    if (drawn.isNull())
        return f;
    PictureChoice::Placement p =
        PictureChoice::ComputePlacement(f.size, false, in.screenWidth, in.screenHeight, in.pictureScale);
    PictureChoice::PlaceAtRandom(p, in.screenWidth, in.screenHeight, in.placeSeed);
    f.window = QRect(QPoint(p.left, p.top), p.drawn);
    if (!in.monitors.isEmpty()) {
        spanMonitors(f, in, drawn, QRect(QPoint(0, 0), drawn.size()), f.window);
        return f;
    }
    f.part = in.map.visiblePart(f.window) & QRect(QPoint(0, 0), f.size);
    if (f.part.isEmpty())
        return f;
    composeWith(f, drawn.copy(f.part), in.maskLevel, false);
    return f;
}

} // namespace

PreparedFlash PreparedFlash::make(const FlashInputs &in, const FlashChoice &choice, PhraseCache *phrases)
{
    if (choice.phrase)
        return makePhrase(in, choice, phrases);
    PreparedFlash f = make(in, choice.row, choice.listPositionAfter);
    f.phrasePositionAfter = choice.phrasePositionAfter;
    f.wordsNextAfter = choice.wordsNextAfter;
    return f;
}

PreparedFlash PreparedFlash::make(const FlashInputs &in, int row, int listPositionAfter)
{
    PreparedFlash f;
    f.inputs = in;
    f.row = row;
    f.listPositionAfter = listPositionAfter;
    f.phrasePositionAfter = in.phrasePosition;
    f.wordsNextAfter = in.wordsNext;
    if (row < 0 || row >= in.names.size() || in.picturesFolder.isEmpty())
        return f;
    f.name = in.names.at(row);
    const QString path = QDir(in.picturesFolder).filePath(f.name);
    // A picture being copied into place is read once it is whole.
    PictureDecoder::settledStampOf(path);
    const PictureDecoder::Decoded d = PictureDecoder::load(
        path,
        [&](QSize size) {
            PictureChoice::Placement p = PictureChoice::ComputePlacement(size, in.fill, in.screenWidth,
                                                                         in.screenHeight, in.pictureScale);
            PictureChoice::PlaceAtRandom(p, in.screenWidth, in.screenHeight, in.placeSeed);
            f.window = QRect(QPoint(p.left, p.top), p.drawn);
            return p.drawn;
        },
        // Only what lies over a screen is decoded: a photo larger than the screen shows its middle.
        [&](QSize) {
            return in.monitors.isEmpty() ? in.map.visiblePart(f.window) : partShownOnMonitors(in, f.window);
        });
    f.stamp = d.stamp.exists() ? d.stamp : PictureDecoder::stampOf(path);
    f.size = d.size;
    f.refused = d.refused;
    if (d.pixels.isNull())
        return f;
    f.part = d.part;
    if (!in.monitors.isEmpty())
        spanMonitors(f, in, d.pixels, d.part, f.window);
    else
        composeWith(f, d.pixels, in.maskLevel, true);
    return f;
}

FlashPreparer::FlashPreparer(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &FlashPreparer::finished);
}

FlashPreparer::~FlashPreparer()
{
    // The job holds copies only; it may end after us.
    m_watcher.disconnect(this);
}

void FlashPreparer::start(FlashInputs in, int row, int listPositionAfter)
{
    const FlashChoice choice{false, row, listPositionAfter, in.phrasePosition, in.wordsNext};
    start(std::move(in), choice);
}

void FlashPreparer::start(FlashInputs in, FlashChoice choice)
{
    m_ready.reset();
    if (m_stopped)
        return;
    m_jobInputs = in;
    // The job holds the cache as well: it may end after us.
    m_job = QtConcurrent::run([in = std::move(in), choice, phrases = m_phrases] {
        return PreparedFlash::make(in, choice, phrases.get());
    });
    m_watcher.setFuture(m_job);
}

bool FlashPreparer::readyFor(const FlashInputs &now) const
{
    if (m_jobInputs)
        return *m_jobInputs == now;
    return m_ready && m_ready->inputs == now;
}

void FlashPreparer::finished()
{
    if (!m_jobInputs || !m_job.isFinished())
        return; // taken already
    m_jobInputs.reset();
    try {
        m_ready = m_job.takeResult();
    } catch (...) {
        // Out of memory on the worker: that flash shows nothing.
        m_ready.reset();
    }
    m_job = QFuture<PreparedFlash>();
    emit prepared();
}

std::optional<PreparedFlash> FlashPreparer::take(const FlashInputs &now)
{
    // Made, but not yet told: taken now. Still being made: the flash waits for it without keeping the
    // event loop waiting.
    if (m_jobInputs && m_job.isFinished())
        finished();
    if (m_jobInputs)
        return std::nullopt;
    std::optional<PreparedFlash> out;
    out.swap(m_ready);
    if (out && out->inputs != now)
        out.reset();
    return out;
}

void FlashPreparer::drop()
{
    m_ready.reset();
}

void FlashPreparer::stop()
{
    m_stopped = true;
    m_ready.reset();
}

} // namespace vantrel
