#include "X11.h"

#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <cstdlib>

namespace vantrel::X11 {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root(xcb_connection_t *c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    // Atoms live as long as the X server; a connection's answers can be kept for its lifetime.
    static QHash<QPair<xcb_connection_t *, QByteArray>, xcb_atom_t> atoms;
    const auto found = atoms.constFind({c, name});
    if (found != atoms.constEnd())
        return *found;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    free(reply);
    // A failed lookup is not kept, so the next call for that name asks the server again.
    if (a != XCB_NONE)
        atoms.insert({c, name}, a);
    return a;
}

bool isOwnWindow(xcb_connection_t *c, xcb_window_t window)
{
    // The server gives each client a base and a mask for the ids it makes. With base 0x2600000 and
    // mask 0x1fffff, window 0x2600007 becomes 0x2600000 once the mask bits are cleared, so it is
    // this connection's.
    const xcb_setup_t *setup = xcb_get_setup(c);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace vantrel::X11
