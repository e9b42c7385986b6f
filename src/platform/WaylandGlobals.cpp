#include "WaylandGlobals.h"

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
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return names;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &names);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return names;
}

} // namespace vantrel
