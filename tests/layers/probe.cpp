// Built by tests/layers against one library's usage requirements alone, never run. PROBE_<what> says
// what it reaches for beyond the core and QtGui.
#include "core/DesktopRules.h"

#include <QImage>
#include <QRect>

#if defined(PROBE_widgets)
#include <QWidget>
#elif defined(PROBE_xcb)
#include <xcb/xcb.h>
#elif defined(PROBE_wayland)
#include <wayland-client.h>
#elif defined(PROBE_dbus)
#include <QDBusConnection>
#endif

int main()
{
    // Something of the core and something of QtGui, so that even the control needs both to link.
    int used = vantrel::coversScreen(QRect(0, 0, 8, 8), QRect(0, 0, 8, 8)) ? 1 : 0;
    used += QImage(1, 1, QImage::Format_ARGB32).width();
#if defined(PROBE_widgets)
    used += QWidget().width();
#elif defined(PROBE_xcb)
    // The header is on the system's path whatever the library links: the linker is what refuses it.
    used += xcb_connection_has_error(xcb_connect(nullptr, nullptr));
#elif defined(PROBE_wayland)
    used += wl_display_connect(nullptr) != nullptr;
#elif defined(PROBE_dbus)
    used += QDBusConnection::sessionBus().isConnected();
#endif
    return used;
}
