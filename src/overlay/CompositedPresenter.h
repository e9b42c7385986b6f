#pragma once

#include "SurfacePresenter.h"
#include "platform/X11Overlay.h"

namespace vantrel {

// X11 with a compositor: one translucent window over the whole desktop, mapped and transparent
// between flashes, so that a flash is only a repaint of the picture's rectangle (or a copy on the
// server of pixels sent ahead), and taking it down a clear on the server.
class CompositedPresenter : public SurfacePresenter
{
public:
    explicit CompositedPresenter(NativeOverlayWindow &owner);

    Session session() const override { return Session::X11Composited; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    void move(const QRect &onScreen, const ScreenMap &map) override;
    void uploadAhead(const QImage &pixels) override;
    bool sentAhead() const override { return m_upload.complete(); }
    void mapAhead() override { coverDesktop(); }
    void leaveDesktop() override;
    void setClicksThrough(bool through) override;
    void overlayShown() override { coverDesktop(); }
    void sessionChanged(Session session) override;

private:
    void coverDesktop();
    // With the map a flash has already read, rather than reading it again.
    void coverDesktop(const ScreenMap &map);
    void applyClicks();

    ServerUpload m_upload;
    bool m_composited = true; // false once the compositor has gone
    bool m_showing = false;
    bool m_clicksThrough = true;
};

} // namespace vantrel
