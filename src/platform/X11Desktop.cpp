/*
 * Watches an X server for screen lockers, idle time and full-screen windows, and grabs one key
 * combination on its root window. read() polls: it sends its first requests in a batch, then fills
 * a DesktopState from the replies. Between polls, events reach handle() through the socket
 * notifier or catchUp(), and read() drains those that came with its replies; they become the
 * lockStarted and pauseKeyPressed signals. X holds the connection, separate from Qt's, and the
 * grab in force. m_x is null when no server could be reached, and read() and readEvents() then
 * return at once.
 */
#include "X11Desktop.h"

#include "core/DesktopRules.h"
#include "platform/X11.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/screensaver.h>

namespace vantrel {

namespace {

// Owns a reply that XCB allocated with malloc. A failed request gives null, which free() accepts,
// so only the use of the reply needs a test. Copying is barred because two owners would free it
// twice.
template <typename T> struct Freed
{
    T *p;
    explicit Freed(T *reply) : p(reply) {}
    ~Freed() { free(p); }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Keyboard modifiers as X names them.
constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kLock = XCB_MOD_MASK_LOCK, kControl = XCB_MOD_MASK_CONTROL,
                   kAlt = XCB_MOD_MASK_1, kNumLock = XCB_MOD_MASK_2, kSuper = XCB_MOD_MASK_4;

} // namespace

// Turns a Qt key into the X keysym of the same key, 0 for keys not handled here. Letters map to
// their lower-case keysym, the one on the unshifted key: Key_C gives 'a' + 2, which is 'c'.
// Function keys run in sequence from F1, so F5 is 0xffbe + 4 = 0xffc2.
uint32_t keysymOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return uint32_t('a' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint32_t('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0xffbe + uint32_t(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_ScrollLock:
        return 0xff14;
    case Qt::Key_Space:
        return 0x20;
    default:
        return 0;
    }
}

namespace {

// Qt's windows are made on Qt's connection, not on `c`, so both id ranges are checked. Qt has no X
// connection when it runs on another platform, and then only `c` counts.
bool isOurs(xcb_connection_t *c, xcb_window_t window)
{
    xcb_connection_t *qt = X11::connection();
    return X11::isOwnWindow(c, window) || (qt && X11::isOwnWindow(qt, window));
}

// Qt holds the keyboard while a popup of ours is open (a menu, a list dropped down): the keyboard
// taken then is taken by us, and no other program can hold it meanwhile.
bool ownPopupOpen()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow *w) { return w->isVisible() && w->type() == Qt::Popup; });
}

} // namespace

struct X11Desktop::X
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    QSocketNotifier *notifier = nullptr;
    bool screenSaverExtension = false;
    // The server assigns extension event numbers at run time; this is the first of the screen
    // saver's.
    uint8_t screenSaverEvent = 0;
    // 0 means no key is grabbed; X keycodes start at 8. The modifiers are kept without Caps Lock
    // and Num Lock.
    xcb_keycode_t grabbedKey = 0;
    uint16_t grabbedModifiers = 0;
    bool xwayland = false;

    ~X()
    {
        // The notifier goes before the disconnect closes the descriptor it watches.
        delete notifier;
        if (c)
            xcb_disconnect(c);
    }

    // The position is relative to the window's parent, so it is a screen position only for
    // children of the root. A window that has gone meanwhile gives a null rectangle.
    QRect geometry(xcb_window_t window)
    {
        Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    }

    // Some lockers draw nothing: they only take the keyboard and the mouse. A grab of the keyboard
    // that fails because another program holds one tells; one that succeeds is let go at once.
    bool keyboardGrabbedElsewhere()
    {
        Freed<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            // An ungrab has no reply to wait for. Left in the output buffer, it would keep the
            // keyboard from everyone else until something else was sent.
            xcb_flush(c);
        }
        // A missing reply, or a refusal for another reason, does not count as a locker.
        return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    // The child of the root that holds `window`: a managed window's frame, or the window itself.
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        // Climbs one parent at a time. For a client inside a frame, the first step finds the frame
        // and the second finds that the frame's parent is the root, so the frame is returned. The
        // limit bounds the number of round trips should the tree be deep or change underway.
        for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
            Freed<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree)
                return XCB_NONE;
            if (tree->parent == root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
        return XCB_NONE;
    }

    // Finds the first key that carries the keysym at any of its levels, 0 when none does. The
    // reply is one flat array with `perCode` entries for each keycode: with 7 per code and a first
    // keycode of 8, a match at index 210 is row 30, so keycode 38.
    xcb_keycode_t keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Freed<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr));
        if (!map)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.p);
        const int perCode = map->keysyms_per_keycode;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < perCode; ++j)
                if (syms[i * perCode + j] == keysym)
                    return xcb_keycode_t(first + i);
        return 0;
    }

    // Grabbed with and without Caps Lock and Num Lock, which X counts as modifiers too.
    bool grab(xcb_keycode_t key, uint16_t modifiers, bool on)
    {
        bool ok = true;
        // X matches a key grab's modifiers exactly, so Ctrl+P grabbed alone would go unnoticed
        // with Num Lock on. Four grabs cover each mix of the two locks.
        for (const uint16_t extra : {uint16_t(0), kLock, kNumLock, uint16_t(kLock | kNumLock)}) {
            if (on) {
                // The checked request waits for the server's verdict; it is an error when another
                // client already holds the combination.
                Freed<xcb_generic_error_t> error(
                    xcb_request_check(c, xcb_grab_key_checked(c, 1, root, uint16_t(modifiers | extra), key,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
                // The loop goes on after a refusal, so a false result can leave some of the four
                // held. The caller has to release them.
                ok = ok && !error;
            } else {
                xcb_ungrab_key(c, key, root, uint16_t(modifiers | extra));
            }
        }
        xcb_flush(c);
        return ok;
    }
};

X11Desktop::X11Desktop(Monitors monitors, QObject *parent) : QObject(parent), m_monitors(std::move(monitors))
{
    // A connection of its own wherever an X server is named, XWayland's included, whatever platform
    // Qt itself runs on.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto x = std::make_unique<X>();
    x->c = xcb_connect(nullptr, nullptr);
    // A failed xcb_connect still returns an object that must be disconnected, which ~X does on
    // this return.
    if (!x->c || xcb_connection_has_error(x->c))
        return;
    x->root = X11::root(x->c);
    x->xwayland = X11::isXWayland(x->c);
    // Windows mapped on the root: a locker appears as an override-redirect window over everything.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t *saver = xcb_get_extension_data(x->c, &xcb_screensaver_id);
    if (saver && saver->present) {
        x->screenSaverExtension = true;
        // Kept to recognise the extension's events in handle(), where they arrive as this number
        // plus their own.
        x->screenSaverEvent = saver->first_event;
        xcb_screensaver_select_input(x->c, x->root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    }
    // The selections above have no replies, so they are sent now and events start coming without
    // waiting for the first read().
    xcb_flush(x->c);
    x->notifier = new QSocketNotifier(xcb_get_file_descriptor(x->c), QSocketNotifier::Read);
    connect(x->notifier, &QSocketNotifier::activated, this, &X11Desktop::readEvents);
    m_x = std::move(x);
}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::hasIdleTime() const
{
    return m_x && m_x->screenSaverExtension;
}

bool X11Desktop::isXWayland() const
{
    return m_x && m_x->xwayland;
}

// lockerOnTop is only ever raised here and screenSaverActive is only added to, so what the caller
// had already set in `d` stands.
void X11Desktop::read(DesktopState &d)
{
    if (!m_x)
        return;
    xcb_connection_t *c = m_x->c;
    const xcb_window_t root = m_x->root;
    const QList<QRect> monitors = m_monitors();
    // The first monitor stands for the screen a locker must cover; an empty list gives a null
    // rectangle.
    const QRect screen = monitors.value(0);

    // Sent together, answered together: one wait for the lot.
    const auto treeCookie = xcb_query_tree(c, root);
    const auto activeCookie =
        xcb_get_property(c, 0, root, X11::atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    const auto focusCookie = xcb_get_input_focus(c);
    // Stays zero without the extension; the same test guards the reading of the reply.
    xcb_screensaver_query_info_cookie_t saverCookie{};
    if (m_x->screenSaverExtension)
        saverCookie = xcb_screensaver_query_info(c, root);

    if (m_x->screenSaverExtension) {
        Freed<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(c, saverCookie, nullptr));
        if (info) {
            d.idleMs = info->ms_since_user_input;
            d.screenSaverActive = d.screenSaverActive || info->state == XCB_SCREENSAVER_STATE_ON;
        }
    }

    // The windows of other programs above every managed window, from the top: small ones (menus,
    // tooltips, notifications) are looked through; one that covers the screen is a locker.
    Freed<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        const int n = xcb_query_tree_children_length(tree.p);
        std::vector<xcb_window_t> windows;
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        // The server lists children from the bottom of the stack to the top, so the loop runs
        // backwards. `windows` and `cookies` are filled in step, and the same index serves both
        // below.
        for (int i = n - 1; i >= 0; --i) {
            if (isOurs(c, children[i]))
                continue;
            windows.push_back(children[i]);
            cookies.push_back(xcb_get_window_attributes(c, children[i]));
        }
        std::vector<xcb_window_t> above;
        bool inputOnlyAbove = false;
        bool managedReached = false;
        for (size_t i = 0; i < windows.size(); ++i) {
            // The reply is taken before any test, so that those of windows skipped afterwards are
            // still collected and freed.
            Freed<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, cookies[i], nullptr));
            if (managedReached || !a || a->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            // The first visible managed window ends the search. From the top, with a tooltip, a
            // managed window and then another override-redirect window, only the tooltip is looked
            // at: what lies below a managed window is not on top.
            if (!a->override_redirect)
                managedReached = true;
            else if (a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                inputOnlyAbove = true;
            else
                above.push_back(windows[i]);
        }
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (const xcb_window_t w : above)
            geometries.push_back(xcb_get_geometry(c, w));
        // Geometry is asked for in a second batch, and only for the few windows left.
        for (const xcb_get_geometry_cookie_t cookie : geometries) {
            Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, cookie, nullptr));
            if (g && coversScreen(QRect(g->x, g->y, g->width, g->height), screen))
                d.lockerOnTop = true;
        }
        // An invisible window above everything and the keyboard taken: a locker that leaves the screen
        // as it was. Only then is the keyboard tried, so nobody's typing is ever in its way; not while
        // a menu of ours holds it.
        if (!d.lockerOnTop && inputOnlyAbove && !ownPopupOpen() && m_x->keyboardGrabbedElsewhere())
            d.lockerOnTop = true;
    }

    xcb_window_t activeWindow = XCB_NONE;
    Freed<xcb_get_property_reply_t> active(xcb_get_property_reply(c, activeCookie, nullptr));
    // A window id takes 4 bytes; a shorter value means the property is missing or empty.
    if (active && xcb_get_property_value_length(active.p) >= 4)
        activeWindow = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.p));
    if (activeWindow != XCB_NONE) {
        // The last argument is a length in units of 4 bytes, so up to 64 states are read.
        const auto stateCookie =
            xcb_get_property(c, 0, activeWindow, X11::atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
        const auto geometryCookie = xcb_get_geometry(c, activeWindow);
        // A managed window's own position is relative to its frame, so its corner (0, 0) is
        // translated to the root instead. A client at (1, 24) in a borderless frame at (100, 50)
        // comes out at (101, 74).
        const auto whereCookie = xcb_translate_coordinates(c, activeWindow, root, 0, 0);
        const xcb_atom_t fullScreen = X11::atom(c, "_NET_WM_STATE_FULLSCREEN");
        const xcb_atom_t maximisedV = X11::atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
        const xcb_atom_t maximisedH = X11::atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
        bool marked = false, vertical = false, horizontal = false;
        Freed<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
        if (state) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(state.p));
            // The length is in bytes and an atom takes 4: 12 bytes are three states.
            const int count = xcb_get_property_value_length(state.p) / 4;
            for (int i = 0; i < count; ++i) {
                marked = marked || atoms[i] == fullScreen;
                vertical = vertical || atoms[i] == maximisedV;
                horizontal = horizontal || atoms[i] == maximisedH;
            }
        }
        Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        Freed<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(c, whereCookie, nullptr));
        // If either reply failed, because the window closed in between, the rectangle is null and
        // not half filled.
        const QRect client = g && at ? QRect(at->dst_x, at->dst_y, g->width, g->height) : QRect();
        d.activeWindow = client;
        // Only both directions together count as maximised; a window stretched in one alone does
        // not.
        d.fullScreenActive = isFullScreen(client, monitors, marked, vertical && horizontal);
        if (d.fullScreenActive)
            d.fullScreenWindow = client;
    }

    // A game may take the focus without the window manager, with a window of its own over a monitor.
    Freed<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, focusCookie, nullptr));
    // Tried only when the active window did not settle it. No focus, the root and "follow the
    // pointer" name no real window, and the active window has been judged already.
    if (!d.fullScreenActive && focus && focus->focus != XCB_NONE && focus->focus != root &&
        focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != activeWindow &&
        !isOurs(c, focus->focus)) {
        const xcb_window_t top = m_x->topLevelOf(focus->focus);
        // No request is sent when the climb found nothing; the holder is then simply empty.
        Freed<xcb_get_window_attributes_reply_t> a(
            top ? xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr) : nullptr);
        // Only windows the window manager leaves alone count here. A focused child of a managed
        // window climbs to its frame, which is not override-redirect, and is passed over.
        if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) {
            const QRect where = m_x->geometry(top);
            d.fullScreenActive = isFullScreen(where, monitors, false, false);
            if (d.fullScreenActive)
                d.fullScreenWindow = where;
        }
    }

    // Events that came with the replies wait in the connection's queue, where no socket wakes anyone
    // for them: a lock among them counts for this answer.
    if (handleQueued())
        d.lockerOnTop = true;
}

void X11Desktop::catchUp()
{
    readEvents();
}

void X11Desktop::readEvents()
{
    if (!m_x)
        return;
    xcb_connection_t *c = m_x->c;
    // Unlike the queue-only variant in handleQueued(), this also reads the socket, but it does not
    // wait. The events are malloc'ed, and each is freed after handling.
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        handle(event);
        free(event);
    }
    // A broken connection can leave the descriptor readable for good, and the notifier would then
    // fire without end.
    if (xcb_connection_has_error(c))
        m_x->notifier->setEnabled(false);
}

// Takes only events already read from the socket and tells whether one of them meant a lock. It
// does not test m_x; read() has done so before calling.
bool X11Desktop::handleQueued()
{
    bool locked = false;
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_x->c)) {
        // handle() comes first in the expression, so that events after a lock are still handled
        // and their signals sent.
        locked = handle(event) || locked;
        free(event);
    }
    return locked;
}

// Turns one event into a signal. Returns true only for a lock: a foreign override-redirect window
// mapped over the first monitor, or the screen saver switching on.
bool X11Desktop::handle(const void *event)
{
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    // The top bit only marks events another client sent with SendEvent; without it the type
    // compares directly.
    const uint8_t type = generic->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
        const auto *e = static_cast<const xcb_map_notify_event_t *>(event);
        // The size is not in the event, so it is asked for here at the cost of a round trip, after
        // the cheaper tests have passed.
        if (e->override_redirect && !isOurs(m_x->c, e->window) &&
            coversScreen(m_x->geometry(e->window), m_monitors().value(0))) {
            emit lockStarted();
            return true;
        }
    } else if (type == XCB_KEY_PRESS) {
        const auto *e = static_cast<const xcb_key_press_event_t *>(event);
        // The locks are taken out because the grab was made for each mix of them. Ctrl+Shift with
        // Num Lock on arrives as 4 + 1 + 16 = 21, and leaves 5, the value kept in
        // grabbedModifiers.
        if (m_x->grabbedKey != 0 && e->detail == m_x->grabbedKey &&
            (e->state & ~(kLock | kNumLock)) == m_x->grabbedModifiers)
            emit pauseKeyPressed();
    } else if (m_x->screenSaverExtension && type == m_x->screenSaverEvent + XCB_SCREENSAVER_NOTIFY) {
        const auto *e = static_cast<const xcb_screensaver_notify_event_t *>(event);
        if (e->state == XCB_SCREENSAVER_STATE_ON) {
            emit lockStarted();
            return true;
        }
    }
    return false;
}

// Replaces the grabbed combination and tells whether the wish was met. The old grab is released
// first, so after a failure no key is held. An empty sequence only releases and succeeds, even
// without an X server.
bool X11Desktop::setPauseKey(const QKeySequence &key)
{
    if (!m_x)
        return key.isEmpty();
    if (m_x->grabbedKey != 0) {
        m_x->grab(m_x->grabbedKey, m_x->grabbedModifiers, false);
        m_x->grabbedKey = 0;
    }
    if (key.isEmpty())
        return true;
    // Only the first combination of the sequence is used; a grab cannot follow several strokes.
    const QKeyCombination combination = key[0];
    const uint32_t keysym = keysymOf(combination.key());
    // 0 either when keysymOf() does not know the key or when the current keyboard layout has no
    // key for it.
    const xcb_keycode_t code = keysym ? m_x->keycodeOf(keysym) : 0;
    if (code == 0)
        return false;
    uint16_t modifiers = 0;
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    if (m & Qt::ShiftModifier)
        modifiers |= kShift;
    if (m & Qt::ControlModifier)
        modifiers |= kControl;
    if (m & Qt::AltModifier)
        modifiers |= kAlt;
    if (m & Qt::MetaModifier)
        modifiers |= kSuper;
    if (!m_x->grab(code, modifiers, true)) {
        // Some of the four lock variants may have been granted before another was refused;
        // ungrabbing one that is not held does no harm.
        m_x->grab(code, modifiers, false);
        return false;
    }
    // Stored only after full success, since handle() and the next release rely on a nonzero key
    // being grabbed.
    m_x->grabbedKey = code;
    m_x->grabbedModifiers = modifiers;
    return true;
}

} // namespace vantrel
