/*
 * Tracks user idleness and the windows' states by listening to the compositor on a separate
 * connection. The constructor binds the seat, the idle protocols and the window list through the
 * registry listener; the static handlers then write what the compositor tells into W, and the
 * queries read it there without asking anything. Handlers run only while events are dispatched: in
 * the constructor's round trips, when the socket notifier fires, or in catchUp(). Answers are as
 * fresh as the last of these. When no connection could be made, m_w stays null.
 */
#include "WaylandDesktop.h"

#include "WaylandConnection.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <cstring>
#include <map>
#include <wayland-client.h>

namespace vantrel {

struct WaylandDesktop::W
{
    WaylandConnection wayland; // first, so that it goes last
    wl_seat *seat = nullptr;
    ext_idle_notifier_v1 *extIdle = nullptr;
    org_kde_kwin_idle *kdeIdle = nullptr;
    zwlr_foreign_toplevel_manager_v1 *toplevels = nullptr;
    ext_idle_notification_v1 *extNotification = nullptr;
    org_kde_kwin_idle_timeout *kdeTimeout = nullptr;
    qint64 timeoutMs = 0;
    bool idle = false;
    QElapsedTimer idleSince;
    struct Window
    {
        bool activated = false, fullScreen = false;         // as of the last done
        bool nextActivated = false, nextFullScreen = false; // since then
    };
    // Keyed by the handle; an entry lives from the toplevel event to the closed event, and handles
    // still listed at the end are destroyed in ~W.
    std::map<zwlr_foreign_toplevel_handle_v1 *, Window> windows;
    QSocketNotifier *notifier = nullptr;

    ~W()
    {
        // The notifier goes before the connection closes the socket it watches. Everything bound
        // is destroyed here, while the connection, a member, is still open.
        delete notifier;
        dropIdle();
        for (auto &[handle, window] : windows)
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
        if (toplevels)
            zwlr_foreign_toplevel_manager_v1_destroy(toplevels);
        if (extIdle)
            ext_idle_notifier_v1_destroy(extIdle);
        if (kdeIdle)
            org_kde_kwin_idle_destroy(kdeIdle);
        if (seat)
            wl_seat_destroy(seat);
    }

    // Also forgets the idle state, so that a passed timeout does not count for the next one asked
    // for.
    void dropIdle()
    {
        if (extNotification)
            ext_idle_notification_v1_destroy(extNotification);
        if (kdeTimeout)
            org_kde_kwin_idle_timeout_release(kdeTimeout);
        extNotification = nullptr;
        kdeTimeout = nullptr;
        idle = false;
    }

    void setIdle(bool on)
    {
        // The clock restarts at the moment the timeout is reported, so idleMs() can add the time
        // since then to the timeout.
        idle = on;
        idleSince.start();
    }

    // Listeners: every event of every interface bound has a handler, as libwayland calls them all.
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *w = static_cast<W *>(data);
        // Only the first seat is bound; with several, idleness is told for that one.
        if (!std::strcmp(interface, wl_seat_interface.name) && !w->seat)
            w->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!std::strcmp(interface, ext_idle_notifier_v1_interface.name))
            w->extIdle = static_cast<ext_idle_notifier_v1 *>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (!std::strcmp(interface, org_kde_kwin_idle_interface.name))
            w->kdeIdle = static_cast<org_kde_kwin_idle *>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        else if (!std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name)) {
            // Capped at 3, the version whose events kHandle covers: a compositor offering 1 is
            // bound at 1, one offering 5 at 3.
            w->toplevels = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<uint32_t>(version, 3)));
            // Added before control returns to the dispatcher, so that no window announced next is
            // missed.
            zwlr_foreign_toplevel_manager_v1_add_listener(w->toplevels, &kManager, w);
        }
    }
    static void globalRemoved(void *, wl_registry *, uint32_t) {}
    static constexpr wl_registry_listener kRegistry = {global, globalRemoved};

    static void toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                         zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *w = static_cast<W *>(data);
        w->windows[handle] = Window();
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, w);
    }
    static void finished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
    {
        auto *w = static_cast<W *>(data);
        // Set to null after destroying, so that ~W does not destroy the manager twice and
        // hasToplevels() turns false.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        w->toplevels = nullptr;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager = {toplevel, finished};

    static void title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void appId(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void outputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void outputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void state(void *data, zwlr_foreign_toplevel_handle_v1 *handle, wl_array *states)
    {
        Window &window = static_cast<W *>(data)->windows[handle];
        // Each state event carries the full list of states, so one that is absent has ended and
        // both flags start from false.
        window.nextActivated = window.nextFullScreen = false;
        const auto *values = static_cast<const uint32_t *>(states->data);
        // The array's size is in bytes: 8 bytes are two states.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            window.nextActivated =
                window.nextActivated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
            window.nextFullScreen =
                window.nextFullScreen || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
        }
    }
    // The compositor groups its changes and ends them with done. Copying only here keeps
    // fullScreenActive() from seeing half a change, such as the focus moved but the full-screen
    // state not yet told.
    static void done(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        Window &window = static_cast<W *>(data)->windows[handle];
        window.activated = window.nextActivated;
        window.fullScreen = window.nextFullScreen;
    }
    static void closed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        static_cast<W *>(data)->windows.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandle = {
        title, appId, outputEnter, outputLeave, state, done, closed, parent};

    static void extIdled(void *data, ext_idle_notification_v1 *) { static_cast<W *>(data)->setIdle(true); }
    static void extResumed(void *data, ext_idle_notification_v1 *) { static_cast<W *>(data)->setIdle(false); }
    static constexpr ext_idle_notification_v1_listener kExtIdle = {extIdled, extResumed};

    static void kdeIdled(void *data, org_kde_kwin_idle_timeout *) { static_cast<W *>(data)->setIdle(true); }
    static void kdeResumed(void *data, org_kde_kwin_idle_timeout *)
    {
        static_cast<W *>(data)->setIdle(false);
    }
    static constexpr org_kde_kwin_idle_timeout_listener kKdeIdle = {kdeIdled, kdeResumed};
};

WaylandDesktop::WaylandDesktop(QObject *parent) : QObject(parent)
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // The listeners keep this raw pointer. Moving the unique_ptr into m_w later leaves the object
    // where it is, so the pointer stays good.
    auto w = std::make_unique<W>();
    if (!w->wayland.open(&W::kRegistry, w.get()))
        return;
    // The globals, then what they tell at once (every window's state).
    w->wayland.roundtrip();
    // The first trip binds the globals, and those bindings are themselves requests; only the
    // second brings the windows and their states.
    w->wayland.roundtrip();
    // Has no parent: W owns it and deletes it ahead of the connection.
    w->notifier = new QSocketNotifier(wl_display_get_fd(w->wayland.display()), QSocketNotifier::Read);
    connect(w->notifier, &QSocketNotifier::activated, this, &WaylandDesktop::readEvents);
    m_w = std::move(w);
}

// Defined here because W is complete only in this file.
WaylandDesktop::~WaylandDesktop() = default;

bool WaylandDesktop::available() const
{
    return bool(m_w);
}

QString WaylandDesktop::idleSource() const
{
    // Both protocols tell idleness for a seat, so without one neither can be used.
    if (!m_w || !m_w->seat)
        return {};
    if (m_w->extIdle)
        return QStringLiteral("ext-idle-notify-v1");
    if (m_w->kdeIdle)
        return QStringLiteral("org_kde_kwin_idle");
    return {};
}

bool WaylandDesktop::hasToplevels() const
{
    return m_w && m_w->toplevels;
}

void WaylandDesktop::setIdleTimeout(qint64 ms)
{
    // An unchanged timeout keeps the running notification; asking again would start its count anew
    // and lose an idle state already reached.
    if (!m_w || ms == m_w->timeoutMs)
        return;
    m_w->dropIdle();
    m_w->timeoutMs = ms;
    if (ms <= 0 || !m_w->seat)
        return;
    // The protocols take 32 bits. Without the cap 4294967296 ms would wrap to 0.
    const auto timeout = uint32_t(std::min<qint64>(ms, UINT32_MAX));
    if (m_w->extIdle) {
        m_w->extNotification = ext_idle_notifier_v1_get_idle_notification(m_w->extIdle, timeout, m_w->seat);
        ext_idle_notification_v1_add_listener(m_w->extNotification, &W::kExtIdle, m_w.get());
    } else if (m_w->kdeIdle) {
        m_w->kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_w->kdeIdle, m_w->seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(m_w->kdeTimeout, &W::kKdeIdle, m_w.get());
    }
    m_w->idleSince.start();
    // Nothing here waits for an answer, so the request must be pushed out or it could sit in the
    // client's buffer.
    wl_display_flush(m_w->wayland.display());
}

qint64 WaylandDesktop::idleMs() const
{
    if (!m_w || (!m_w->extNotification && !m_w->kdeTimeout))
        return -1;
    // With a timeout of 60000 ms reported 5000 ms ago this gives 65000; before the report, or
    // after input, it gives 0.
    return m_w->idle ? m_w->timeoutMs + m_w->idleSince.elapsed() : 0;
}

bool WaylandDesktop::fullScreenActive() const
{
    if (!m_w)
        return false;
    for (const auto &[handle, window] : m_w->windows)
        if (window.activated && window.fullScreen)
            return true;
    return false;
}

void WaylandDesktop::catchUp()
{
    // A failed connection can leave its socket readable for good, which would fire the notifier
    // over and over.
    if (m_w && !m_w->wayland.catchUp())
        m_w->notifier->setEnabled(false);
}

// Called only by the notifier, which W owns, so m_w is set whenever this runs.
void WaylandDesktop::readEvents()
{
    if (!m_w->wayland.readEvents())
        m_w->notifier->setEnabled(false);
}

} // namespace vantrel
