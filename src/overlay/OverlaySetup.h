#pragma once

namespace vantrel {

struct AppState;
class EasyOverlayWindow;

// Making the overlay window anew before each flash and at the picture's rectangle, with the current
// darkness. `darkness` is the darkness slider's value now.
void InitOverlay(EasyOverlayWindow &overlay, AppState &state, int darkness);
void InitOverlayForPicture(EasyOverlayWindow &overlay, AppState &state, int darkness, int width, int height);
void InitOverlayForScaledPicture(EasyOverlayWindow &overlay, AppState &state, int darkness, int width,
                                 int height);

} // namespace vantrel
