#pragma once

#include <QByteArray>
#include <xcb/xcb.h>

namespace vantrel::X11 {

// Qt's own connection to the X server, shared by everything that speaks to it directly; none off X11.
xcb_connection_t *connection();
xcb_window_t root(xcb_connection_t *c);
// Interned once per connection and name.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name);
// Whether `window` was made by this program's own connection.
bool isOwnWindow(xcb_connection_t *c, xcb_window_t window);
// Whether the X server is XWayland, inside a Wayland session.
bool isXWayland(xcb_connection_t *c);

} // namespace vantrel::X11
