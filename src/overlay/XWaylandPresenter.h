#pragma once

#include "SurfacePresenter.h"
#include "platform/X11Overlay.h"

namespace vantrel {

// An X server inside a Wayland session, which lets no window lie over the desktop between flashes (its
// pointer goes to the window whatever the input region says) and blends every translucent window: a
// translucent window the picture's size, made ahead and mapped only while it shows.
class XWaylandPresenter : public SurfacePresenter
{
public:
    explicit XWaylandPresenter(NativeOverlayWindow &owner);

    Session session() const override { return Session::XWayland; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    void move(const QRect &onScreen, const ScreenMap &map) override { moveTo(onScreen, map); }
    void uploadAhead(const QImage &pixels) override;
    bool sentAhead() const override { return m_upload.complete(); }
    void mapAhead() override;
    void leaveDesktop() override;
    void setClicksThrough(bool through) override;

private:
    ServerUpload m_upload;
};

} // namespace vantrel
