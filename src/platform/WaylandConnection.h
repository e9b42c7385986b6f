#pragma once

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

namespace vantrel {

// A Wayland connection of this program's own, beside Qt's, and its registry. Whatever was bound on it
// must go before it does.
class WaylandConnection
{
public:
    WaylandConnection() = default;
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    // Connects to the compositor WAYLAND_DISPLAY names (libwayland's default without it), its globals
    // told to `listener` with `data` from the next round trip on; whether it answered.
    bool open(const wl_registry_listener *listener, void *data);
    wl_display *display() const { return m_display; }

    // Returns once the compositor has answered everything asked so far; false when the connection failed.
    bool roundtrip();
    // Handles what the compositor has sent so far, without waiting for more; false once the connection
    // has failed.
    bool catchUp();
    // Reads what the socket holds and handles it (for a notifier on the socket); false once the
    // connection has failed.
    bool readEvents();

private:
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
};

} // namespace vantrel
