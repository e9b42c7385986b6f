#pragma once

#include <QSize>
#include <QString>

class QRandomGenerator;

namespace vantrel {

namespace PictureChoice {

// The next row of `rowCount` to flash: at random, or the row after `listPosition` (wrapping to 0).
// -1 when there is no row to choose at random; list order then still moves `listPosition` to 0.
int ChooseNextRow(int rowCount, bool random, int &listPosition, QRandomGenerator &randomizer);

struct Placement
{
    double scale = 0; // PictureScale: changed only in fill-screen mode
    QSize canvas;     // the composed picture
    QSize drawn;      // the part of the canvas the picture covers, and the window's size
    int left = 0;     // the window's place on the screen
    int top = 0;
};

// Centred at natural size, or scaled to the screen's full width (landscape) or full height (portrait
// and square), with the arithmetic done in doubles and truncated where the rules say.
Placement ComputePlacement(QSize picture, bool fillScreen, int screenWidth, int screenHeight,
                           double pictureScale);

// Moves a placement to a place drawn from `seed` where the whole picture fits on the screen; along a
// side where it does not fit it stays where ComputePlacement put it. Seed 0: left as it is.
void PlaceAtRandom(Placement &placement, int screenWidth, int screenHeight, quint32 seed);

} // namespace PictureChoice

} // namespace vantrel
