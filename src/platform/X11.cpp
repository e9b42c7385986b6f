/*
 * Small helpers over XCB for code that talks to the X server directly. Apart from connection(),
 * they take the connection to use, so they serve Qt's as well as a separate one. Root, atom and
 * output lookups give XCB_NONE or false when the server does not answer.
 */
#include "X11.h"

#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <cstdlib>
#include <xcb/randr.h>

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
    // Takes the first screen the server lists; the iterator is empty when there is none.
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
    // The 0 asks the server to create the atom if it is new, so a missing reply means failure.
    // Failures are not kept, and the next call asks again.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    free(reply);
    if (a != XCB_NONE)
        atoms.insert({c, name}, a);
    return a;
}

bool isOwnWindow(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    // The server gives each client its own range of ids. With base 0x03a00000 and mask 0x001fffff,
    // window 0x03a00007 leaves 0x03a00000 once the mask bits are cleared, so it is the
    // connection's own; 0x04000007 is not.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool isXWayland(xcb_connection_t *c)
{
    // XWayland names its RandR outputs XWAYLAND0, XWAYLAND1, ...; newer ones also have an extension
    // of that name, which older ones (Debian 12's) lack.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return false;
    // The "current" request returns what the server already knows and does not make it probe the
    // monitors again.
    xcb_randr_get_screen_resources_current_reply_t *resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root(c)), nullptr);
    if (!resources)
        return false;
    bool found = false;
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
    for (int i = 0; i < count && !found; ++i) {
        xcb_randr_get_output_info_reply_t *info = xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr);
        if (info) {
            const QByteArray name(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info)),
                                  xcb_randr_get_output_info_name_length(info));
            found = name.startsWith("XWAYLAND");
        }
        free(info);
    }
    free(resources);
    return found;
}

} // namespace vantrel::X11
