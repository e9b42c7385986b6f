#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QRandomGenerator;

namespace vantrel {

// What the user chose about what is flashed, on which monitor, where on it and how regularly; the
// first of each is what the program always did.
enum class FlashContent
{
    Pictures,
    Words,
    Both
};
enum class MonitorMode
{
    Main,
    Pointer,
    Active,
    InTurn,
    All,
    Random
};
enum class PlacementMode
{
    Centre,
    Random
};

// The words the options file uses for them ("Pictures", "InTurn", "Centre"…), read in any case;
// `ok` false for one it does not know.
QString choiceName(FlashContent c);
QString choiceName(MonitorMode m);
QString choiceName(PlacementMode p);
bool readChoice(const QString &text, FlashContent &c);
bool readChoice(const QString &text, MonitorMode &m);
bool readChoice(const QString &text, PlacementMode &p);
// The options, for the notice about a value that is not one of them.
QStringList choiceNames(FlashContent);
QStringList choiceNames(MonitorMode);
QStringList choiceNames(PlacementMode);

// What the next flash shows when pictures and words both may be: a row of the pictures or of the
// phrases.
struct ContentRow
{
    bool phrase = false;
    int row = -1; // -1: nothing to show
};

// Chooses the next flash's row for `content`. In list order each kind goes on from its own position
// (the last row shown, -1 before the first; wrapping to 0), and with both, pictures and words take turns
// (`wordsNext` says whose turn it is and is passed on), a kind without rows leaving the turn to the
// other. In random order a row is drawn evenly from all the rows of the kinds chosen.
ContentRow chooseContent(FlashContent content, int pictures, int phrases, bool randomOrder,
                         int &picturePosition, int &phrasePosition, bool &wordsNext,
                         QRandomGenerator &random);

struct MonitorInfo
{
    QRect geometry;  // global
    QRect available; // global; the part panels leave free
    bool main = false;

    bool operator==(const MonitorInfo &o) const
    {
        return geometry == o.geometry && available == o.available && main == o.main;
    }
};

// Which of `monitors` a flash goes to, as indexes. The main monitor when the pointer or the active
// window is on none of them, or when nothing is known of them; `turn` counts the flashes so far.
// Empty only when there is no monitor.
QList<int> chooseMonitors(const QList<MonitorInfo> &monitors, MonitorMode mode, QPoint pointer,
                          const QRect &activeWindow, int turn, QRandomGenerator &random);

// The least the period may become when varied: a flash must be prepared ahead and come at its time.
constexpr int kShortestVariedPeriodMs = 1000;
constexpr int kMostPeriodVariation = 90;

// The period before the next flash: `periodMs` made up to `percent` longer or shorter, evenly drawn.
int variedPeriodMs(int periodMs, int percent, QRandomGenerator &random);

// Where a picture (or phrase) of `size` goes in `area` at random, as its top-left corner: wholly
// inside. Along a side where it does not fit it is centred, as it is placed without the option.
QPoint randomPlace(QSize size, const QRect &area, QRandomGenerator &random);

} // namespace vantrel
