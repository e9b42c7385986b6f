#pragma once

#include "Presenter.h"

#include <QPointer>

namespace vantrel {

class OverlaySurface;

// X11 without a compositor, where per-pixel alpha cannot work: an opaque window the picture's size,
// mapped only while it shows, its pixels the picture composed over a capture of the screen below.
class OpaquePresenter : public Presenter
{
public:
    explicit OpaquePresenter(NativeOverlayWindow &owner);
    ~OpaquePresenter() override;

    Session session() const override { return Session::X11Plain; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    void move(const QRect &onScreen, const ScreenMap &map) override;
    // Nothing can be sent ahead to a window made for each picture's place.
    void uploadAhead(const QImage &) override {}
    void leaveDesktop() override;
    bool mapped() const override;
    void setClicksThrough(bool through) override;

private:
    NativeOverlayWindow &m_owner;
    QPointer<OverlaySurface> m_surface;
};

} // namespace vantrel
