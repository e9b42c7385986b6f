#pragma once

#include <QList>
#include <QRect>

namespace vantrel {

// What a window's place on the screen tells about the desktop, apart from where the facts come from.
// Rectangles are global device pixels.

// Whether a window of another program above every other window hides `screen`, as a locker does. Some
// lockers stop a pixel or so short of each edge; a menu or a notification is nowhere near.
bool coversScreen(const QRect &window, const QRect &screen);

// Whether the program with the focus runs full screen: it says so, or its window (without the window
// manager's frame) covers a whole monitor and it is not a maximised window, which may, on a desktop
// without a panel.
bool isFullScreen(const QRect &client, const QList<QRect> &monitors, bool markedFullScreen, bool maximised);

} // namespace vantrel
