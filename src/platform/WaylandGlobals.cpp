/*
 * Lists the interfaces a compositor announces: the registry listener appends each name to the
 * caller's list while a single round trip delivers them.
 */
#include "WaylandGlobals.h"

#include "WaylandConnection.h"

#include <wayland-client.h>

namespace vantrel {

namespace {

void global(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    static_cast<QStringList *>(data)->append(QString::fromUtf8(interface));
}

void globalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kListener = {global, globalRemoved};

} // namespace

QStringList waylandGlobals()
{
    QStringList names;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return names;
    // Declared after the list its listener writes to, so the connection goes first.
    WaylandConnection wayland;
    if (wayland.open(&kListener, &names))
        wayland.roundtrip();
    return names;
}

} // namespace vantrel
