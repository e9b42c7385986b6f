/*
 * Gives the overlay its rectangle, through a different Init call for each kind of flash, then runs
 * finish so that every path ends with the same unmoveable, click-taking window at the given
 * darkness.
 */
#include "OverlaySetup.h"

#include "EasyOverlayWindow.h"
#include "core/AppState.h"

#include <cmath>

namespace vantrel {

namespace {

void finish(EasyOverlayWindow &overlay, AppState &state, int darkness)
{
    overlay.Moveable = false;
    overlay.setIgnoreClicks(false);
    // Stored first and read back, so the window's transparency follows what the state records.
    state.CurrentDarkness = darkness;
    overlay.setTransparency(state.CurrentDarkness);
}

} // namespace

void InitOverlay(EasyOverlayWindow &overlay, AppState &state, int darkness)
{
    overlay.Init(0, 0, state.ScreenWidth, state.ScreenHeight, nullptr);
    finish(overlay, state, darkness);
}

void InitOverlayForPicture(EasyOverlayWindow &overlay, AppState &state, int darkness, int width, int height)
{
    overlay.InitCustom(state.PictureLeft, state.PictureTop, width, height, nullptr);
    finish(overlay, state, darkness);
}

void InitOverlayForScaledPicture(EasyOverlayWindow &overlay, AppState &state, int darkness, int width,
                                 int height)
{
    // Cut toward zero, never rounded: 333 at 1.5 is 499.5 and gives 499.
    overlay.InitCustom1(state.PictureLeft, state.PictureTop, int(std::trunc(width * state.PictureScale)),
                        int(std::trunc(height * state.PictureScale)), nullptr);
    finish(overlay, state, darkness);
}

} // namespace vantrel
