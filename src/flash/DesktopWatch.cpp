/*
 * Brings together the signs that the screen is locked or saved: two D-Bus screen savers, the login
 * session's LockedHint and a private X connection. D-Bus replies and signals keep three flags up
 * to date, and current combines them with a fresh look at the X server. Between those calls, readX
 * takes X events as they arrive. lockStarted comes from the D-Bus side and from readX alike, so
 * one lock seen by several sources can be announced more than once. The X connection also carries
 * the grab of the pause key.
 */
#include "DesktopWatch.h"

#include "core/X11.h"
#include "overlay/ScreenMap.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <xcb/screensaver.h>

namespace vantrel {

namespace {

// Each screen saver uses one name for its service and its interface, so the constant is passed for
// both; kLogin is also the stem of the .Manager and .Session interfaces.
const QString kFreedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnome = QStringLiteral("org.gnome.ScreenSaver");
const QString kLogin = QStringLiteral("org.freedesktop.login1");

// Holds one malloc'd reply or error from xcb and frees it when the scope ends, on an early return
// or continue too. For a reply, null means the request failed; for the error of a checked request,
// null means success.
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

// The X keysym of a Qt key, for the keys a pause shortcut sensibly uses.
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

} // namespace

// The private connection and what was set up on it. A grabbedKey of 0 means that no pause key is
// held, and the grabbed fields change only in setPauseKey.
struct DesktopWatch::X
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    QSocketNotifier *notifier = nullptr;
    bool screenSaverExtension = false;
    uint8_t screenSaverEvent = 0;
    xcb_keycode_t grabbedKey = 0;
    uint16_t grabbedModifiers = 0;

    ~X()
    {
        delete notifier;
        if (c)
            xcb_disconnect(c);
    }

    // Whether `window` is a viewable window of another program that covers the main screen.
    bool covers(xcb_window_t window, const QRect &area)
    {
        // Only the geometry is compared; whose window it is and whether it shows is up to the
        // callers. The whole area must be taken in: for 1920x1080 at (0, 0), a window of 1920x1050
        // there is not enough. The position is relative to the parent, which is the root for the
        // windows passed here.
        Freed<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        return g && QRect(g->x, g->y, g->width, g->height).contains(area);
    }

    // Finds the lowest keycode that makes the keysym in any of its columns, with or without Shift.
    // Rows are perCode long, so with perCode = 7 index 15 belongs to keycode first + 2. 0 means no
    // key makes it or the table did not come.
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
        // A key grab answers only to its exact modifier state, so Shift (1) takes four of them: 1,
        // 3 with Caps Lock (2), 17 with Num Lock (16) and 19 with both. A refusal of any one makes
        // the result false.
        for (const uint16_t extra : {uint16_t(0), kLock, kNumLock, uint16_t(kLock | kNumLock)}) {
            if (on) {
                Freed<xcb_generic_error_t> error(
                    xcb_request_check(c, xcb_grab_key_checked(c, 1, root, uint16_t(modifiers | extra), key,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
                ok = ok && !error;
            } else {
                xcb_ungrab_key(c, key, root, uint16_t(modifiers | extra));
            }
        }
        xcb_flush(c);
        return ok;
    }
};

DesktopWatch::DesktopWatch(QObject *parent) : QObject(parent)
{
    // Comes first so that the D-Bus sources are watched even when one of the returns below leaves
    // X out.
    watchBuses();
    // A set m_x therefore also means that this connection was there; current and readX rely on it
    // when they pass it to isOwnWindow.
    if (!X11::connection())
        return;
    auto x = std::make_unique<X>();
    x->c = xcb_connect(nullptr, nullptr);
    if (!x->c || xcb_connection_has_error(x->c))
        return;
    x->root = X11::root(x->c);
    // Windows mapped on the root: a locker appears as an override-redirect window over everything.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t *saver = xcb_get_extension_data(x->c, &xcb_screensaver_id);
    if (saver && saver->present) {
        x->screenSaverExtension = true;
        x->screenSaverEvent = saver->first_event;
        xcb_screensaver_select_input(x->c, x->root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    }
    xcb_flush(x->c);
    x->notifier = new QSocketNotifier(xcb_get_file_descriptor(x->c), QSocketNotifier::Read);
    connect(x->notifier, &QSocketNotifier::activated, this, &DesktopWatch::readX);
    m_x = std::move(x);
}

DesktopWatch::~DesktopWatch() = default;

void DesktopWatch::watchBuses()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // Tied to the services' names, so only the screen saver itself is heard.
        session.connect(kFreedesktop, QStringLiteral("/org/freedesktop/ScreenSaver"), kFreedesktop,
                        QStringLiteral("ActiveChanged"), this, SLOT(freedesktopActiveChanged(bool)));
        session.connect(kGnome, QStringLiteral("/org/gnome/ScreenSaver"), kGnome,
                        QStringLiteral("ActiveChanged"), this, SLOT(gnomeActiveChanged(bool)));
        // ActiveChanged tells changes only, so the state at the start is asked for once, without
        // waiting. Capturing session by reference works because ask is called only within this
        // function; the inner lambda, which runs later, keeps just this and into, a pointer to a
        // member.
        const auto ask = [this, &session](const QString &service, const QString &path, bool *into) {
            const QDBusPendingCall call = session.asyncCall(
                QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetActive")));
            auto *watcher = new QDBusPendingCallWatcher(call, this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [this, into](QDBusPendingCallWatcher *w) {
                        const QDBusPendingReply<bool> reply = *w;
                        if (reply.isValid()) {
                            // ActiveChanged may have come before this reply. If it has already set
                            // the flag, lockStarted was emitted then and a true reply adds
                            // nothing. A saver that was on before the watch began is announced
                            // here.
                            const bool before = *into;
                            *into = reply.value();
                            if (*into && !before)
                                emit lockStarted();
                        }
                        w->deleteLater();
                    });
        };
        ask(kFreedesktop, QStringLiteral("/org/freedesktop/ScreenSaver"), &m_freedesktopActive);
        ask(kGnome, QStringLiteral("/org/gnome/ScreenSaver"), &m_gnomeActive);
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected())
        return;
    // The login manager finds the session by process id, and its answer gives the path that
    // watchLogin needs. If it knows no session for this process, the reply is an error and
    // LockedHint is not watched.
    const QDBusPendingCall call = system.asyncCall(
        QDBusMessage::createMethodCall(kLogin, QStringLiteral("/org/freedesktop/login1"),
                                       kLogin + QStringLiteral(".Manager"), QStringLiteral("GetSessionByPID"))
        << quint32(::getpid()));
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isValid())
            watchLogin(reply.value().path());
        w->deleteLater();
    });
}

void DesktopWatch::watchLogin(const QString &sessionPath)
{
    QDBusConnection system = QDBusConnection::systemBus();
    // Subscribed before the present value is asked for, so that a change between the two is not
    // missed.
    system.connect(kLogin, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"), this,
                   SLOT(loginPropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get = QDBusMessage::createMethodCall(
        kLogin, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kLogin + QStringLiteral(".Session") << QStringLiteral("LockedHint");
    auto *watcher = new QDBusPendingCallWatcher(system.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // Get wraps the value in a D-Bus variant, so it is unpacked in two steps, to a QVariant
        // and then to bool.
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            setLocked(reply.value().variant().toBool());
        w->deleteLater();
    });
}

void DesktopWatch::freedesktopActiveChanged(bool active)
{
    m_freedesktopActive = active;
    if (active)
        emit lockStarted();
}

void DesktopWatch::gnomeActiveChanged(bool active)
{
    m_gnomeActive = active;
    if (active)
        emit lockStarted();
}

void DesktopWatch::loginPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                          const QStringList &)
{
    // The signal can come for any interface of the session object and carries only what changed.
    // Without the second test, a change of some other property would read as LockedHint being
    // false.
    if (interface == kLogin + QStringLiteral(".Session") && changed.contains(QStringLiteral("LockedHint")))
        setLocked(changed.value(QStringLiteral("LockedHint")).toBool());
}

void DesktopWatch::setLocked(bool locked)
{
    // The first answer and later changes both pass here, and only a step from false to true is
    // announced: true, true, false, true emits twice.
    const bool before = m_loginLocked;
    m_loginLocked = locked;
    if (locked && !before)
        emit lockStarted();
}

// Waits for the X server, so the caller is held for several round trips. Without the X connection
// the answer has only the D-Bus flags, and the other fields keep their defaults.
DesktopState DesktopWatch::current()
{
    DesktopState d;
    d.sessionLocked = m_loginLocked;
    d.screenSaverActive = m_freedesktopActive || m_gnomeActive;
    if (!m_x)
        return d;
    xcb_connection_t *c = m_x->c;
    const xcb_window_t root = m_x->root;
    const ScreenMap map = ScreenMap::primary();
    const QRect screen = map.toGlobal(QRect(QPoint(0, 0), map.availableSize()));

    // Sent together, answered together: one wait for the lot.
    const auto treeCookie = xcb_query_tree(c, root);
    const auto activeCookie =
        xcb_get_property(c, 0, root, X11::atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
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

    // The topmost windows of other programs, from the top: small override-redirect windows (menus,
    // tooltips, notifications) are looked through; the first other one decides.
    Freed<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        const int n = xcb_query_tree_children_length(tree.p);
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        std::vector<xcb_window_t> windows;
        for (int i = n - 1; i >= 0; --i) {
            if (X11::isOwnWindow(c, children[i]) || X11::isOwnWindow(X11::connection(), children[i]))
                continue;
            windows.push_back(children[i]);
            cookies.push_back(xcb_get_window_attributes(c, children[i]));
        }
        // Set by the first window that settles the matter: a managed one, or an override-redirect
        // one over the screen. On a 1920x1080 screen, a 300x80 notification on top is passed over
        // and a full-size override-redirect window below it sets lockerOnTop; with a browser's
        // frame between them it would stay false.
        bool decided = false;
        for (size_t i = 0; i < windows.size(); ++i) {
            // Collected even once decided is true, since a reply that is not taken would stay in
            // the connection's memory.
            Freed<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, cookies[i], nullptr));
            if (decided || !a || a->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (!a->override_redirect) {
                decided = true;
                continue;
            }
            if (m_x->covers(windows[i], screen)) {
                d.lockerOnTop = true;
                decided = true;
            }
        }
    }

    Freed<xcb_get_property_reply_t> active(xcb_get_property_reply(c, activeCookie, nullptr));
    if (active && xcb_get_property_value_length(active.p) >= 4) {
        const xcb_window_t window = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.p));
        if (window != XCB_NONE) {
            const xcb_atom_t fullScreen = X11::atom(c, "_NET_WM_STATE_FULLSCREEN");
            Freed<xcb_get_property_reply_t> state(xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, X11::atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                nullptr));
            if (state) {
                const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(state.p));
                const int count = xcb_get_property_value_length(state.p) / 4;
                for (int i = 0; i < count; ++i)
                    d.fullScreenActive = d.fullScreenActive || atoms[i] == fullScreen;
            }
        }
    }
    return d;
}

void DesktopWatch::readX()
{
    if (!m_x)
        return;
    xcb_connection_t *c = m_x->c;
    const ScreenMap map = ScreenMap::primary();
    const QRect screen = map.toGlobal(QRect(QPoint(0, 0), map.availableSize()));
    // covers waits for a reply, and events arriving meanwhile go into xcb's queue, where the
    // socket notifier does not see them. Polling until null takes those too.
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (e->override_redirect && !X11::isOwnWindow(X11::connection(), e->window) &&
                m_x->covers(e->window, screen))
                emit lockStarted();
        } else if (type == XCB_KEY_PRESS) {
            const auto *e = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // Caps Lock and Num Lock are masked out of the state, as the key is grabbed with each
            // of them: Shift with Num Lock on arrives as 17 and becomes 1.
            if (m_x->grabbedKey != 0 && e->detail == m_x->grabbedKey &&
                (e->state & ~(kLock | kNumLock)) == m_x->grabbedModifiers)
                emit pauseKeyPressed();
        } else if (m_x->screenSaverExtension && type == m_x->screenSaverEvent + XCB_SCREENSAVER_NOTIFY) {
            // Extension events are numbered from a base the server assigns. The flag is tested
            // first because without the extension that base stays 0, the type xcb gives to errors.
            const auto *e = reinterpret_cast<const xcb_screensaver_notify_event_t *>(event);
            if (e->state == XCB_SCREENSAVER_STATE_ON)
                emit lockStarted();
        }
        free(event);
    }
    // A broken connection can keep its descriptor readable, which would wake this method again and
    // again.
    if (xcb_connection_has_error(c)) {
        m_x->notifier->setEnabled(false);
    }
}

bool DesktopWatch::setPauseKey(const QKeySequence &key)
{
    if (!m_x)
        return key.isEmpty();
    // Released before the new key is looked up, so a key that cannot be grabbed leaves none held,
    // not the old one.
    if (m_x->grabbedKey != 0) {
        m_x->grab(m_x->grabbedKey, m_x->grabbedModifiers, false);
        m_x->grabbedKey = 0;
    }
    if (key.isEmpty())
        return true;
    const QKeyCombination combination = key[0];
    const uint32_t keysym = keysymOf(combination.key());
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
        // A refusal may concern just one of the four lock combinations, so those that were granted
        // are given back.
        m_x->grab(code, modifiers, false);
        return false;
    }
    m_x->grabbedKey = code;
    m_x->grabbedModifiers = modifiers;
    return true;
}

} // namespace vantrel
