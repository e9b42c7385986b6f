#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace vantrel {

// Where the controls of a window drawn at fixed places go when their text needs more room (a larger
// desktop font, a longer word): each is placed as designed, grown to what it needs, and what lies to
// its right in the same band, or below it in the same column, moves on by as much as it must, so that
// nothing overlaps or is cut. At the font the design was made for, everything stays where it was.
struct FitItem
{
    QRect design;
    QSize needed;            // its content's size; the design's may be larger
    bool stretch = false;    // takes the window's height beyond its natural one (a list)
    bool fullHeight = false; // spans the window's height, its margins kept (a dividing line)
    QList<int> contains;     // items drawn inside it (a group box's buttons): it grows around them
};

struct FitResult
{
    QList<QRect> rects;
    QSize size; // the window's
};

// `designSize` is the window's size by design, `height` the height it is given (its natural height
// when smaller), `grown` how many times the design the items' design boxes were grown (with the font).
FitResult fit(const QList<FitItem> &items, QSize designSize, int height = 0, double grown = 1);

} // namespace vantrel
