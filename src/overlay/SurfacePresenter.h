#pragma once

#include "Presenter.h"

#include <QPointer>

namespace vantrel {

class OverlaySurface;

// What the presenters that show their pictures in a Qt window of their own (X11's and XWayland's)
// share: the window, made at the first need, and how it is mapped and taken down.
class SurfacePresenter : public Presenter
{
public:
    ~SurfacePresenter() override;

    void leaveDesktop() override;
    bool mapped() const override;

protected:
    SurfacePresenter(NativeOverlayWindow &owner, bool translucent);

    OverlaySurface *surface();
    // The window at `window` (logical pixels), mapped if it was not and raised; whether mapping it
    // painted its frame already.
    bool mapAt(const QRect &window);
    // The window at the picture's own place, when it is the picture's size.
    void moveTo(const QRect &onScreen, const ScreenMap &map);
    // The window unmapped, its frame dropped; how long until the window system had done it, -1
    // without a window.
    qint64 unmap();

    NativeOverlayWindow &m_owner;
    QPointer<OverlaySurface> m_surface;

private:
    bool m_translucent;
};

} // namespace vantrel
