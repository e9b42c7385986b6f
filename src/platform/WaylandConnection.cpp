/*
 * Opens a libwayland connection and pumps its events, either blocking in a round trip or handling
 * just what has arrived. open() must have succeeded before the other calls, since they work on the
 * display it makes.
 */
#include "WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>

namespace vantrel {

WaylandConnection::~WaylandConnection()
{
    // The registry is a proxy on the display, so it goes before the connection closes.
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

bool WaylandConnection::open(const wl_registry_listener *listener, void *data)
{
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, listener, data);
    return true;
}

bool WaylandConnection::roundtrip()
{
    return wl_display_roundtrip(m_display) >= 0;
}

bool WaylandConnection::catchUp()
{
    pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN))
        return readEvents();
    wl_display_dispatch_pending(m_display);
    return true;
}

bool WaylandConnection::readEvents()
{
    // Preparing fails while events are still queued unhandled; the dispatch below then works those
    // off without touching the socket.
    if (wl_display_prepare_read(m_display) == 0)
        wl_display_read_events(m_display);
    wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    return wl_display_get_error(m_display) == 0;
}

} // namespace vantrel
