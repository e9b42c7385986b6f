/*
 * Tells which kind of session the program runs in and makes the presenter that suits it. An X
 * connection is looked for before the Wayland platform name, and CompositedPresenter serves
 * wherever no other way applies.
 */
#include "Presenter.h"

#include "CompositedPresenter.h"
#include "LayerShellPresenter.h"
#include "OpaquePresenter.h"
#include "XWaylandPresenter.h"
#include "platform/X11.h"

#include <QGuiApplication>

namespace vantrel {

Presenter::Session Presenter::sessionNow(bool composited)
{
    if (xcb_connection_t *c = X11::connection()) {
        // Inside XWayland the `composited` flag plays no part.
        if (X11::isXWayland(c))
            return Session::XWayland;
        return composited ? Session::X11Composited : Session::X11Plain;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return Session::Wayland;
    // Neither (an offscreen platform): Qt's own windows, per-pixel alpha taken to work.
    return Session::X11Composited;
}

std::unique_ptr<Presenter> Presenter::make(Session session, NativeOverlayWindow &owner)
{
    switch (session) {
    case Session::X11Plain:
        return std::make_unique<OpaquePresenter>(owner);
    case Session::XWayland:
        return std::make_unique<XWaylandPresenter>(owner);
    case Session::Wayland:
        // A null result means the layer shell cannot be used; the break then leads to the
        // CompositedPresenter below.
        if (std::unique_ptr<Presenter> layer = LayerShellPresenter::make(owner))
            return layer;
        break;
    case Session::X11Composited:
        break;
    }
    return std::make_unique<CompositedPresenter>(owner);
}

} // namespace vantrel
