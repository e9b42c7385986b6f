/*
 * Turns the flash options into concrete picks: which picture or phrase comes next, on which
 * monitors, at what spot and after what period. Option names are read and written through tables
 * indexed by enumerator value. The picking functions keep no state of their own: positions, turn
 * and random generator come from the caller, and chooseContent writes the positions and the turn
 * back through references, so the caller must hold them between flashes.
 */
#include "FlashChoices.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace vantrel {

namespace {

// The index of the matching name is cast to the enum, so `names` must follow the order of the
// enumerators. Without a match `out` keeps its old value.
template <typename E, std::size_t N>
bool readName(const QString &text, const std::array<QLatin1String, N> &names, E &out)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text.trimmed().compare(names[i], Qt::CaseInsensitive) == 0) {
            out = E(i);
            return true;
        }
    }
    return false;
}

template <std::size_t N> QStringList allNames(const std::array<QLatin1String, N> &names)
{
    QStringList list;
    for (const QLatin1String &n : names)
        list << n;
    return list;
}

// Entry i names the enumerator with value i. Reordering one side alone would change what existing
// options files mean.
const std::array<QLatin1String, 3> kContent{QLatin1String("Pictures"), QLatin1String("Words"),
                                            QLatin1String("Both")};
const std::array<QLatin1String, 6> kMonitors{QLatin1String("Main"),   QLatin1String("Pointer"),
                                             QLatin1String("Active"), QLatin1String("InTurn"),
                                             QLatin1String("All"),    QLatin1String("Random")};
const std::array<QLatin1String, 2> kPlacement{QLatin1String("Centre"), QLatin1String("Random")};

// Falls back to index 0 when no monitor is flagged as main, so the list must not be empty.
int mainIndex(const QList<MonitorInfo> &monitors)
{
    const auto it =
        std::find_if(monitors.cbegin(), monitors.cend(), [](const MonitorInfo &m) { return m.main; });
    return it == monitors.cend() ? 0 : int(it - monitors.cbegin());
}

// Centred along a side where `length` does not fit in `span` from `start`, else anywhere it does.
int placeAlong(int length, int start, int span, QRandomGenerator &random)
{
    if (length >= span)
        return start + (span - length) / 2;
    // The upper bound of bounded() is exclusive; the 1 lets the item touch the far edge. A length
    // of 30 in a span of 100 gives offsets 0 to 70.
    return start + int(random.bounded(span - length + 1));
}

} // namespace

QString choiceName(FlashContent c)
{
    return kContent[std::size_t(c)];
}
QString choiceName(MonitorMode m)
{
    return kMonitors[std::size_t(m)];
}
QString choiceName(PlacementMode p)
{
    return kPlacement[std::size_t(p)];
}
bool readChoice(const QString &text, FlashContent &c)
{
    return readName(text, kContent, c);
}
bool readChoice(const QString &text, MonitorMode &m)
{
    return readName(text, kMonitors, m);
}
bool readChoice(const QString &text, PlacementMode &p)
{
    return readName(text, kPlacement, p);
}
// The argument only selects the overload; its value is not read.
QStringList choiceNames(FlashContent)
{
    return allNames(kContent);
}
QStringList choiceNames(MonitorMode)
{
    return allNames(kMonitors);
}
QStringList choiceNames(PlacementMode)
{
    return allNames(kPlacement);
}

QList<int> chooseMonitors(const QList<MonitorInfo> &monitors, MonitorMode mode, QPoint pointer,
                          const QRect &activeWindow, int turn, QRandomGenerator &random)
{
    if (monitors.isEmpty())
        return {};
    const int main = mainIndex(monitors);
    const int count = int(monitors.size());
    switch (mode) {
    case MonitorMode::Main:
        return {main};
    case MonitorMode::Pointer:
        for (int i = 0; i < count; ++i)
            if (monitors[i].geometry.contains(pointer))
                return {i};
        return {main};
    case MonitorMode::Active: {
        // The monitor showing most of the window; the main one on a tie with it.
        int best = main;
        qint64 bestArea = 0;
        for (int i = 0; i < count; ++i) {
            const QRect part = monitors[i].geometry.intersected(activeWindow);
            const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
            // The strict comparison keeps the earlier of two equal monitors, except that the main
            // one takes a tie. With no overlap at all, `best` stays the main monitor.
            if (area > bestArea || (area == bestArea && area > 0 && i == main)) {
                best = i;
                bestArea = area;
            }
        }
        return {best};
    }
    case MonitorMode::InTurn: {
        // The main monitor first, then the others in their order.
        QList<int> order{main};
        for (int i = 0; i < count; ++i)
            if (i != main)
                order << i;
        // The second modulo keeps a negative turn in range: -1 with 3 monitors gives -1, then 2,
        // the last in the order.
        return {order[((turn % count) + count) % count]};
    }
    case MonitorMode::All: {
        QList<int> all;
        for (int i = 0; i < count; ++i)
            all << i;
        return all;
    }
    case MonitorMode::Random:
        return {int(random.bounded(count))};
    }
    return {main};
}

int variedPeriodMs(int periodMs, int percent, QRandomGenerator &random)
{
    percent = std::clamp(percent, 0, kMostPeriodVariation);
    if (percent == 0)
        return periodMs;
    // A period of 10000 at 25 percent has a spread of 2500; the draw of 0 to 5000 then gives 7500
    // to 12500. At the clamped 90 percent, the doubled spread of the largest int still fits in
    // quint32.
    const qint64 spread = qint64(periodMs) * percent / 100;
    const qint64 varied = periodMs - spread + qint64(random.bounded(quint32(2 * spread + 1)));
    // A period already under the floor is its own lower limit: 600 never drops below 600, while
    // 2000 never drops below 1000.
    return int(std::max<qint64>(varied, std::min(periodMs, kShortestVariedPeriodMs)));
}

ContentRow chooseContent(FlashContent content, int pictures, int phrases, bool randomOrder,
                         int &picturePosition, int &phrasePosition, bool &wordsNext, QRandomGenerator &random)
{
    const int pictureRows = content == FlashContent::Words ? 0 : std::max(pictures, 0);
    const int phraseRows = content == FlashContent::Pictures ? 0 : std::max(phrases, 0);
    if (pictureRows + phraseRows == 0)
        return {};
    if (randomOrder) {
        // One draw covers both kinds, pictures first: with 3 pictures and 2 phrases, a 4 is phrase
        // row 1. Positions and turn stay untouched.
        const int drawn = int(random.bounded(quint32(pictureRows + phraseRows)));
        return drawn < pictureRows ? ContentRow{false, drawn} : ContentRow{true, drawn - pictureRows};
    }
    bool phrase = content == FlashContent::Words || (wordsNext && phraseRows > 0) || pictureRows == 0;
    if (content == FlashContent::Both)
        wordsNext = !phrase;
    int &position = phrase ? phrasePosition : picturePosition;
    const int rows = phrase ? phraseRows : pictureRows;
    // Also returns to 0 when the list has shrunk below the stored position.
    position = position + 1 >= rows || position < -1 ? 0 : position + 1;
    return {phrase, position};
}

QPoint randomPlace(QSize size, const QRect &area, QRandomGenerator &random)
{
    return {placeAlong(size.width(), area.x(), area.width(), random),
            placeAlong(size.height(), area.y(), area.height(), random)};
}

} // namespace vantrel
