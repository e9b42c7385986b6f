#pragma once

#include "LayerSurface.h"
#include "Presenter.h"

namespace vantrel {

// Wayland without XWayland: a surface of the layer shell's overlay layer for each picture, above
// every window, that lets every click through; its pixels in shared memory, filled ahead.
class LayerShellPresenter : public Presenter
{
public:
    // None where the compositor offers no layer shell.
    static std::unique_ptr<LayerShellPresenter> make(NativeOverlayWindow &owner);

    Session session() const override { return Session::Wayland; }
    Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) override;
    qint64 takeDown() override;
    // A picture of the layer shell stays where it was put.
    void move(const QRect &, const ScreenMap &) override {}
    void uploadAhead(const QImage &pixels) override { m_layer.prepare(pixels); }
    // Clicks always go to whatever lies below.
    void setClicksThrough(bool) override {}

    // `onMonitor` (pixels of a monitor `monitor` large, from its top-left corner) in the logical
    // pixels of its output, `output` large.
    static QRect placeOnOutput(const QRect &onMonitor, const QSize &monitor, const QSize &output);

private:
    explicit LayerShellPresenter(NativeOverlayWindow &owner) : m_owner(owner) {}

    NativeOverlayWindow &m_owner;
    LayerSurface m_layer;
};

} // namespace vantrel
