#pragma once

#include "Presenter.h"
#include "platform/X11Overlay.h"

#include <QPointer>

namespace vantrel {

class OverlaySurface;

// X11 with a compositor: one translucent window over the whole desktop, mapped and transparent
// between flashes, so that a flash is only a repaint of the picture's rectangle (or a copy on the
// server of pixels sent ahead), and taking it down a clear on the server.
class CompositedPresenter : public Presenter
{
public:
    explicit CompositedPresenter(NativeOverlayWindow &owner);
    ~CompositedPresenter() override;

    Session session() const override { return Session::X11Composited; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    void move(const QRect &onScreen, const ScreenMap &map) override;
    void uploadAhead(const QImage &pixels) override;
    bool sentAhead() const override { return m_upload.complete(); }
    void mapAhead() override { coverDesktop(); }
    void leaveDesktop() override;
    bool mapped() const override;
    void setClicksThrough(bool through) override;
    void overlayShown() override { coverDesktop(); }
    void sessionChanged(Session session) override;

private:
    OverlaySurface *surface();
    void coverDesktop();
    void applyClicks();

    NativeOverlayWindow &m_owner;
    QPointer<OverlaySurface> m_surface;
    ServerUpload m_upload;
    bool m_composited = true; // false once the compositor has gone
    bool m_showing = false;
    bool m_clicksThrough = true;
};

} // namespace vantrel
