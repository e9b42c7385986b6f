#pragma once

#include "SurfacePresenter.h"

namespace vantrel {

// X11 without a compositor, where per-pixel alpha cannot work: an opaque window the picture's size,
// mapped only while it shows, its pixels the picture composed over a capture of the screen below.
class OpaquePresenter : public SurfacePresenter
{
public:
    explicit OpaquePresenter(NativeOverlayWindow &owner);

    Session session() const override { return Session::X11Plain; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    void move(const QRect &onScreen, const ScreenMap &map) override { moveTo(onScreen, map); }
    // Nothing can be sent ahead to a window made for each picture's place.
    void uploadAhead(const QImage &) override {}
    void setClicksThrough(bool through) override;
};

} // namespace vantrel
