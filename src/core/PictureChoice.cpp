/*
 * Picks the row to flash next and works out the window's size and place. PlaceAtRandom changes a
 * finished Placement, so ComputePlacement has to run first.
 */
#include "PictureChoice.h"

#include "core/FlashChoices.h"

#include <QRandomGenerator>
#include <cmath>

namespace vantrel {

namespace PictureChoice {

int ChooseNextRow(int rowCount, bool random, int &listPosition, QRandomGenerator &randomizer)
{
    // A random pick leaves listPosition alone, so list order later goes on from where it stopped.
    if (random)
        return rowCount > 0 ? int(randomizer.bounded(rowCount)) : -1;
    listPosition += 1;
    if (listPosition >= rowCount)
        listPosition = 0;
    return listPosition;
}

Placement ComputePlacement(QSize picture, bool fillScreen, int screenWidth, int screenHeight,
                           double pictureScale)
{
    const double W = picture.width();
    const double H = picture.height();
    const auto trunc = [](double v) { return int(std::trunc(v)); };
    Placement p;
    p.scale = pictureScale;
    if (!fillScreen) {
        p.canvas = p.drawn = picture;
        p.left = trunc(double(screenWidth - picture.width()) / 2.0);
        p.top = trunc(double(screenHeight - picture.height()) / 2.0);
        return p;
    }
    if (W > H) {
        // A 960x720 picture on 1920x1080 gets scale 2, a canvas of 1920x1440 and top -180: it
        // overhangs above and below alike. The canvas takes the screen's width itself, as the
        // truncated product can fall a pixel short.
        p.scale = screenWidth / W;
        p.canvas = QSize(screenWidth, trunc(H * p.scale));
        p.drawn = QSize(trunc(W * p.scale), trunc(H * p.scale));
        p.left = 0;
        p.top = trunc((screenHeight - H * p.scale) / 2.0);
    } else {
        p.scale = screenHeight / H;
        p.canvas = p.drawn = QSize(trunc(W * p.scale), trunc(H * p.scale));
        p.left = trunc((screenWidth - W * p.scale) / 2.0);
        p.top = 0;
    }
    return p;
}

void PlaceAtRandom(Placement &placement, int screenWidth, int screenHeight, quint32 seed)
{
    if (seed == 0)
        return;
    QRandomGenerator random(seed);
    const QPoint at = randomPlace(placement.drawn, QRect(0, 0, screenWidth, screenHeight), random);
    // A side exactly as long as the screen also keeps its place, so a filled side stays at 0.
    if (placement.drawn.width() < screenWidth)
        placement.left = at.x();
    if (placement.drawn.height() < screenHeight)
        placement.top = at.y();
}

} // namespace PictureChoice

} // namespace vantrel
