// What a Wayland compositor tells, read on connections of our own, in a real session: sway, headless,
// from e2e/with-sway.sh. Idleness against a timeout and its end with a key, a focused full-screen
// window from the toplevel list, a picture of the layer shell seen where it was put and gone when
// taken down, and that way of flashing taken only where the compositor offers all it needs. Where
// this sway does not speak a protocol as it is written, a compositor of the test's own does.
#include "desktop/DesktopWatch.h"
#include "desktop/ScreenSaverBus.h"
#include "ext-idle-notify-v1-server-protocol.h"
#include "overlay/LayerSurface.h"
#include "overlay/NativeOverlayWindow.h"
#include "overlay/Presenter.h"
#include "platform/WaylandDesktop.h"
#include "platform/WaylandGlobals.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

using namespace vantrel;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString sway(const QString &command)
{
    return run("swaymsg", {command});
}

// The colour grim reads at one point of the output, as "rrggbb".
QString pixel(QPoint at)
{
    QProcess grim;
    grim.start("grim", {"-g", QString("%1,%2 1x1").arg(at.x()).arg(at.y()), "-t", "ppm", "-"});
    grim.waitForFinished(10000);
    return QString::fromLatin1(grim.readAllStandardOutput().right(3).toHex());
}

// Where sway has the window of `title`, whether it has the focus and is full screen; not `exists`
// when sway has none of that title.
struct SwayWindow
{
    bool exists = false;
    QRect rect;
    bool focused = false, fullScreen = false;
};
SwayWindow swayWindow(const QString &title)
{
    std::function<SwayWindow(const QJsonObject &)> find = [&](const QJsonObject &node) -> SwayWindow {
        if (node.value("name").toString() == title && node.value("type").toString().endsWith("con")) {
            const QJsonObject r = node.value("rect").toObject();
            return {true,
                    QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                          r.value("height").toInt()),
                    node.value("focused").toBool(), node.value("fullscreen_mode").toInt() != 0};
        }
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(children).toArray())
                if (const SwayWindow w = find(child.toObject()); w.exists)
                    return w;
        return {};
    };
    return find(QJsonDocument::fromJson(run("swaymsg", {"-t", "get_tree"}).toUtf8()).object());
}

// The area sway leaves to windows on the focused workspace, without what panels keep for themselves.
QRect usableArea()
{
    for (const QJsonValue workspace :
         QJsonDocument::fromJson(run("swaymsg", {"-t", "get_workspaces"}).toUtf8()).array())
        if (workspace.toObject().value("focused").toBool()) {
            const QJsonObject r = workspace.toObject().value("rect").toObject();
            return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                         r.value("height").toInt());
        }
    return {};
}

// A terminal window of that title, once sway shows it.
bool openWindow(const QString &title)
{
    sway(QStringLiteral("exec foot -T %1 cat").arg(title));
    return QTest::qWaitFor([&] { return !swayWindow(title).rect.isEmpty(); }, 20000);
}

// The outputs sway has on.
QStringList outputs()
{
    QStringList names;
    for (const QJsonValue output :
         QJsonDocument::fromJson(run("swaymsg", {"-t", "get_outputs"}).toUtf8()).array())
        if (output.toObject().value("active").toBool())
            names << output.toObject().value("name").toString();
    return names;
}

void closeWindows(const QStringList &titles)
{
    for (const QString &title : titles)
        sway(QStringLiteral("[title=\"%1\"] kill").arg(title));
    const bool gone = QTest::qWaitFor(
        [&] {
            return std::all_of(titles.begin(), titles.end(),
                               [](const QString &t) { return !swayWindow(t).exists; });
        },
        10000);
    if (!gone)
        qWarning("windows left open: %s", qPrintable(titles.join(' ')));
}

QImage filled(QColor colour)
{
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

// A compositor of the test's own, on a socket of its own, that keeps to the protocols where this sway
// does not: sway 1.7 offers no ext-idle-notify-v1 (only KDE's older idle protocol), and sends a
// window's full-screen state to a toplevel list bound at version 1, which has no such state. This one
// offers a seat, ext-idle-notify-v1, and the toplevel list with one window, focused and full screen,
// and tells each client only what the version it bound has. Idleness is told when the test says.
// Surfaces, shared memory and the layer shell it offers only when asked, each only to be bound.
class StrictCompositor
{
public:
    enum Extra
    {
        Surfaces = 1,
        SharedMemory = 2,
        LayerShell = 4,
    };
    explicit StrictCompositor(int extras = 0)
    {
        m_display = wl_display_create();
        const QByteArray path = socketPath().toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
            wl_display_add_socket_fd(m_display, fd) != 0) {
            ::close(fd);
            return;
        }
        wl_global_create(m_display, &wl_seat_interface, 1, this, bindSeat);
        wl_global_create(m_display, &ext_idle_notifier_v1_interface, 1, this, bindIdle);
        wl_global_create(m_display, &zwlr_foreign_toplevel_manager_v1_interface, 3, this, bindToplevels);
        if (extras & Surfaces)
            wl_global_create(m_display, &wl_compositor_interface, 4, this, bindSurfaces);
        if ((extras & SharedMemory) && wl_display_init_shm(m_display) != 0)
            return;
        if (extras & LayerShell)
            wl_global_create(m_display, &zwlr_layer_shell_v1_interface, 3, this, bindLayerShell);
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_wakeSource = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_wake, WL_EVENT_READABLE,
                                            runJobs, this);
        m_listening = true;
        m_thread = std::thread([this] {
            while (!m_stop) {
                wl_event_loop_dispatch(wl_display_get_event_loop(m_display), -1);
                wl_display_flush_clients(m_display);
            }
        });
    }
    ~StrictCompositor()
    {
        if (m_thread.joinable()) {
            run([this] { m_stop = true; });
            m_thread.join();
        }
        // The display frees its own sources but not those added to its loop.
        if (m_wakeSource)
            wl_event_source_remove(m_wakeSource);
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        if (m_wake >= 0)
            ::close(m_wake);
    }
    bool listening() const { return m_listening; }
    // For WAYLAND_DISPLAY.
    QString socketPath() const { return m_dir.filePath("wayland-strict"); }

    // How many idle notifications clients hold.
    int notifications()
    {
        int n = 0;
        run([&] { n = int(m_notifications.size()); });
        return n;
    }
    void tellIdle(bool idle)
    {
        run([&] {
            for (wl_resource *notification : m_notifications)
                idle ? ext_idle_notification_v1_send_idled(notification)
                     : ext_idle_notification_v1_send_resumed(notification);
        });
    }

private:
    // Runs `job` on the compositor's thread, sends what it queued, and returns once it has.
    void run(std::function<void()> job)
    {
        std::promise<void> ran;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back([&] {
                job();
                wl_display_flush_clients(m_display);
                ran.set_value();
            });
        }
        const uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) != sizeof one)
            qFatal("the compositor's thread could not be woken");
        ran.get_future().wait();
    }
    static int runJobs(int fd, uint32_t, void *data)
    {
        auto *self = static_cast<StrictCompositor *>(data);
        uint64_t count = 0;
        if (::read(fd, &count, sizeof count) < 0)
            return 0;
        std::deque<std::function<void()>> jobs;
        {
            const std::lock_guard<std::mutex> lock(self->m_mutex);
            jobs.swap(self->m_jobs);
        }
        for (const auto &job : jobs)
            job();
        return 0;
    }

    static void destroy(wl_client *, wl_resource *resource) { wl_resource_destroy(resource); }

    static void bindSeat(wl_client *client, void *, uint32_t version, uint32_t id)
    {
        static const struct wl_seat_interface seat = {[](wl_client *, wl_resource *, uint32_t) {},
                                                      [](wl_client *, wl_resource *, uint32_t) {},
                                                      [](wl_client *, wl_resource *, uint32_t) {}, destroy};
        wl_resource *resource = wl_resource_create(client, &wl_seat_interface, int(version), id);
        wl_resource_set_implementation(resource, &seat, nullptr, nullptr);
    }

    static void bindIdle(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        static const struct ext_idle_notifier_v1_interface notifier = {
            destroy, [](wl_client *client, wl_resource *notifier, uint32_t id, uint32_t, wl_resource *) {
                auto *self = static_cast<StrictCompositor *>(wl_resource_get_user_data(notifier));
                static const struct ext_idle_notification_v1_interface notification = {destroy};
                wl_resource *resource = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                           wl_resource_get_version(notifier), id);
                wl_resource_set_implementation(resource, &notification, self, [](wl_resource *gone) {
                    auto &all =
                        static_cast<StrictCompositor *>(wl_resource_get_user_data(gone))->m_notifications;
                    all.erase(std::remove(all.begin(), all.end(), gone), all.end());
                });
                self->m_notifications.push_back(resource);
            }};
        wl_resource *resource = wl_resource_create(client, &ext_idle_notifier_v1_interface, int(version), id);
        wl_resource_set_implementation(resource, &notifier, data, nullptr);
    }

    static void bindSurfaces(wl_client *client, void *, uint32_t version, uint32_t id)
    {
        static const struct wl_compositor_interface surfaces = {[](wl_client *, wl_resource *, uint32_t) {},
                                                                [](wl_client *, wl_resource *, uint32_t) {}};
        wl_resource *resource = wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(resource, &surfaces, nullptr, nullptr);
    }

    static void bindLayerShell(wl_client *client, void *, uint32_t version, uint32_t id)
    {
        static const struct zwlr_layer_shell_v1_interface shell = {
            [](wl_client *, wl_resource *, uint32_t, wl_resource *, wl_resource *, uint32_t, const char *) {},
            destroy};
        wl_resource *resource = wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id);
        wl_resource_set_implementation(resource, &shell, nullptr, nullptr);
    }

    // The one window: focused and full screen, the latter only where the version has that state.
    static void bindToplevels(wl_client *client, void *, uint32_t version, uint32_t id)
    {
        static const struct zwlr_foreign_toplevel_manager_v1_interface manager = {
            [](wl_client *, wl_resource *resource) {
                zwlr_foreign_toplevel_manager_v1_send_finished(resource);
                wl_resource_destroy(resource);
            }};
        using Plain = void (*)(wl_client *, wl_resource *);
        const Plain none = [](wl_client *, wl_resource *) {};
        static const struct zwlr_foreign_toplevel_handle_v1_interface handle = {
            none,
            none,
            none,
            none,
            [](wl_client *, wl_resource *, wl_resource *) {},
            none,
            [](wl_client *, wl_resource *, wl_resource *, int32_t, int32_t, int32_t, int32_t) {},
            destroy,
            [](wl_client *, wl_resource *, wl_resource *) {},
            none};
        wl_resource *list =
            wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, int(version), id);
        wl_resource_set_implementation(list, &manager, nullptr, nullptr);
        wl_resource *window = wl_resource_create(client, &zwlr_foreign_toplevel_handle_v1_interface,
                                                 wl_resource_get_version(list), 0);
        wl_resource_set_implementation(window, &handle, nullptr, nullptr);
        zwlr_foreign_toplevel_manager_v1_send_toplevel(list, window);
        zwlr_foreign_toplevel_handle_v1_send_title(window, "strict-full");
        wl_array states;
        wl_array_init(&states);
        *static_cast<uint32_t *>(wl_array_add(&states, sizeof(uint32_t))) =
            ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        if (wl_resource_get_version(window) >= ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN_SINCE_VERSION)
            *static_cast<uint32_t *>(wl_array_add(&states, sizeof(uint32_t))) =
                ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN;
        zwlr_foreign_toplevel_handle_v1_send_state(window, &states);
        wl_array_release(&states);
        zwlr_foreign_toplevel_handle_v1_send_done(window);
    }

    QTemporaryDir m_dir;
    wl_display *m_display = nullptr;
    int m_wake = -1;
    wl_event_source *m_wakeSource = nullptr;
    bool m_listening = false, m_stop = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::vector<wl_resource *> m_notifications;
};

// WAYLAND_DISPLAY names `path` while this lives.
struct DisplayAt
{
    explicit DisplayAt(const QString &path) { qputenv("WAYLAND_DISPLAY", path.toLocal8Bit()); }
    ~DisplayAt() { qputenv("WAYLAND_DISPLAY", before); }
    const QByteArray before = qgetenv("WAYLAND_DISPLAY");
};

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idleAgainstATimeout();
    void layerSurfaceShowsAndGoes();
    void pictureWhereItWasPutBesideABar();
    void picturesOfOneSizeEachShowThemselves();
    void transparentPartsShowWhatIsBelow();
    void aClickOnThePictureReachesTheWindowBelow();
    void pictureAboveAFullScreenWindow();
    void statusNamesTheSources();
    void idleEndsOnExtIdleNotify();
    void fullScreenFromAToplevelListThatKeepsToItsVersion();
    void layerShellOnlyWhereAllItNeedsIsOffered_data();
    void layerShellOnlyWhereAllItNeedsIsOffered();
    // Last: the monitor it adds stays, as this sway cannot take one away.
    void focusedFullScreenWindow();
    // After it, with two outputs.
    void outputsInTheirOwnPixels_data();
    void outputsInTheirOwnPixels();
    void picturesOnEveryOutputAtOnce();
};

void WaylandTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        // The test's entry runs it in a session: there a missing one is a fault, not a reason to skip.
        if (qEnvironmentVariableIsSet("VANTREL_WANTS_SWAY"))
            QFAIL("no sway session, though VANTREL_WANTS_SWAY says e2e/with-sway.sh gives one");
        QSKIP("needs a sway session (e2e/with-sway.sh)");
    }
    for (const char *tool : {"swaymsg", "foot", "grim", "wtype"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    const QStringList globals = waylandGlobals();
    QVERIFY2(globals.contains("zwlr_layer_shell_v1"), qPrintable(globals.join(' ')));
}

// Told after the timeout without input; a key ends it. This sway tells it through KDE's idle protocol;
// ext-idle-notify-v1 is in idleEndsOnExtIdleNotify.
void WaylandTest::idleAgainstATimeout()
{
    WaylandDesktop desktop;
    QVERIFY(desktop.available());
    QVERIFY(!desktop.idleSource().isEmpty());
    QCOMPARE(desktop.idleMs(), qint64(-1)); // nothing asked yet
    desktop.setIdleTimeout(1500);
    QCOMPARE(desktop.idleMs(), qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.idleMs() >= 1500, 15000);
    run("wtype", {"-k", "Shift_L"});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.idleMs(), qint64(0), 5000);
    desktop.setIdleTimeout(0);
    QCOMPARE(desktop.idleMs(), qint64(-1));
}

void WaylandTest::layerSurfaceShowsAndGoes()
{
    LayerSurface layer;
    QVERIFY(layer.ok());
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(255, 0, 0));
    const QPoint at(30, 40);
    const QString red = "ff0000";
    QVERIFY(pixel(at + QPoint(40, 30)) != red);
    layer.prepare(picture);
    QVERIFY(layer.prepared(picture));
    QVERIFY(layer.show(picture, at));
    // Drawn with the compositor's next frame.
    QTRY_COMPARE_WITH_TIMEOUT(pixel(at + QPoint(40, 30)), red, 2000);
    // Exactly its rectangle: its corners red, a pixel beyond them not.
    QCOMPARE(pixel(at), red);
    QCOMPARE(pixel(at + QPoint(79, 59)), red);
    QVERIFY(pixel(at + QPoint(80, 30)) != red);
    QVERIFY(pixel(at + QPoint(40, 60)) != red);
    QVERIFY(pixel(at - QPoint(1, 1)) != red);
    layer.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixel(at + QPoint(40, 30)) != red, 2000);
}

// sway's own bar at the top keeps a strip of the output for itself; a picture is still placed against
// the output's edges, as the program measured it, not within what the bar leaves: a centred one has
// its centre at the output's centre, and one put at the top lies over the bar.
void WaylandTest::pictureWhereItWasPutBesideABar()
{
    const QRect whole = usableArea();
    QVERIFY(whole.isValid());
    sway("bar wl-bar position top");
    const auto cleanup = qScopeGuard([&] {
        // This sway cannot take a bar away; out of sight, it keeps nothing.
        sway("bar wl-bar mode invisible");
        if (!QTest::qWaitFor([&] { return usableArea() == whole; }, 20000))
            qWarning("the bar still keeps a part of the output");
    });
    QTRY_VERIFY_WITH_TIMEOUT(usableArea().top() > whole.top(), 20000);
    const int bar = usableArea().top() - whole.top();

    const QImage red = filled(QColor(255, 0, 0));
    const struct
    {
        const char *where;
        QPoint at;
    } rows[] = {
        {"centred", whole.center() - QPoint(red.width() / 2, red.height() / 2)},
        {"over the bar", QPoint(30, bar / 2)},
    };
    for (const auto &row : rows) {
        const QPoint at = row.at, middle = at + QPoint(red.width() / 2, red.height() / 2);
        const QString wanted = "ff0000";
        LayerSurface layer;
        QVERIFY(layer.ok());
        QVERIFY2(pixel(middle) != wanted, row.where);
        QVERIFY(layer.show(red, at));
        QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), wanted, 2000);
        // Its corners red, a pixel beyond them not.
        const QPoint last = at + QPoint(red.width() - 1, red.height() - 1);
        const QString corners[] = {pixel(at), pixel(last), pixel(at - QPoint(1, 1)),
                                   pixel(last + QPoint(1, 1))};
        const QString seen =
            QStringLiteral("%1 at %2,%3 beside a bar of %4 px: corners %5 %6, beyond them %7 %8")
                .arg(row.where)
                .arg(at.x())
                .arg(at.y())
                .arg(bar)
                .arg(corners[0], corners[1], corners[2], corners[3]);
        QVERIFY2(corners[0] == wanted && corners[1] == wanted, qPrintable(seen));
        QVERIFY2(corners[2] != wanted && corners[3] != wanted, qPrintable(seen));
        layer.hide();
        QTRY_VERIFY_WITH_TIMEOUT(pixel(middle) != wanted, 2000);
    }
}

// One buffer after another, all of one size: each picture shows its own pixels, the first one again
// too, also when it was made ready before another was.
void WaylandTest::picturesOfOneSizeEachShowThemselves()
{
    LayerSurface layer;
    QVERIFY(layer.ok());
    const QPoint at(200, 100), middle = at + QPoint(40, 30);
    const QImage red = filled(QColor(255, 0, 0)), blue = filled(QColor(0, 0, 255)),
                 green = filled(QColor(0, 255, 0));
    layer.prepare(red);
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    layer.hide();
    layer.prepare(blue);
    QVERIFY(layer.prepared(blue));
    QVERIFY(!layer.prepared(red));
    QVERIFY(layer.show(blue, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("0000ff"), 2000);
    layer.hide();
    // Shown without being made ready first.
    QVERIFY(layer.show(green, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("00ff00"), 2000);
    layer.hide();
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    layer.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixel(middle) != "ff0000", 2000);
}

// A picture's transparent parts (around a phrase's letters) show the window below, not an opaque
// block; its opaque parts show themselves.
void WaylandTest::transparentPartsShowWhatIsBelow()
{
    const QString behind = "336699";
    sway(QStringLiteral("exec foot -T wl-behind -o colors.background=%1 cat").arg(behind));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-behind"}); });
    QVERIFY(QTest::qWaitFor([] { return !swayWindow("wl-behind").rect.isEmpty(); }, 20000));
    const QPoint centre = swayWindow("wl-behind").rect.center();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(centre), behind, 10000);

    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 0));
    LayerSurface layer;
    QVERIFY(layer.ok());
    const QPoint at = centre - QPoint(40, 30), clear = at + QPoint(20, 30), red = at + QPoint(60, 30);
    QVERIFY(layer.show(picture, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(red), QString("ff0000"), 2000);
    QCOMPARE(pixel(clear), behind);
    QCOMPARE(pixel(at), behind);
    QCOMPARE(pixel(at + QPoint(79, 59)), QString("ff0000"));
    layer.hide();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(red), behind, 2000);
}

// While a picture is up, a click on it goes to the window under it, which takes the focus.
void WaylandTest::aClickOnThePictureReachesTheWindowBelow()
{
    QVERIFY(openWindow("wl-below"));
    QVERIFY(openWindow("wl-beside"));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-below", "wl-beside"}); });
    sway("[title=\"wl-beside\"] focus");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-beside").focused, 5000);
    const QRect below = swayWindow("wl-below").rect;
    QVERIFY(!below.intersects(swayWindow("wl-beside").rect));

    LayerSurface layer;
    QVERIFY(layer.ok());
    const QImage red = filled(QColor(255, 0, 0));
    const QPoint at = below.center() - QPoint(40, 30);
    QVERIFY(layer.show(red, at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(below.center()), QString("ff0000"), 2000);
    sway(QStringLiteral("seat seat0 cursor set %1 %2").arg(below.center().x()).arg(below.center().y()));
    sway("seat seat0 cursor press button1");
    sway("seat seat0 cursor release button1");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-below").focused, 5000);
    QCOMPARE(pixel(below.center()), QString("ff0000")); // the click came while the picture was up
    layer.hide();
}

// Above a full-screen window too: the picture is in the layer above every window.
void WaylandTest::pictureAboveAFullScreenWindow()
{
    QVERIFY(openWindow("wl-whole"));
    const auto cleanup = qScopeGuard([] { closeWindows({"wl-whole"}); });
    sway("[title=\"wl-whole\"] focus");
    sway("[title=\"wl-whole\"] fullscreen enable");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-whole").rect.topLeft() == QPoint(0, 0), 5000);
    LayerSurface layer;
    QVERIFY(layer.ok());
    // A point of the full-screen window well away from the picture shows what lies below it: the
    // window may still be drawing itself full screen when the picture comes.
    const QPoint at(300, 200), middle = at + QPoint(40, 30), away = at + QPoint(300, 200);
    QVERIFY(layer.show(filled(QColor(255, 0, 0)), at));
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), QString("ff0000"), 2000);
    QVERIFY(pixel(away) != "ff0000");
    layer.hide();
    QTRY_COMPARE_WITH_TIMEOUT(pixel(middle), pixel(away), 5000);
}

void WaylandTest::statusNamesTheSources()
{
    // The buses name a screen saver only once one owns its name there and has answered; none owns one
    // in this session, so what the watch names at once is all it will name.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        for (const QString &service : ScreenSaverBus::services())
            QVERIFY2(!bus.interface()->isServiceRegistered(service), qPrintable(service + " on the bus"));
    DesktopWatch watch;
    const DesktopWatch::Sources sources = watch.sources();
    QVERIFY2(sources.idle.contains("idle"), qPrintable(sources.idle));
    QVERIFY2(sources.fullScreen.contains("zwlr_foreign_toplevel_manager_v1"), qPrintable(sources.fullScreen));
    QVERIFY2(sources.screenSaver == "not available here", qPrintable(sources.screenSaver));
}

// Each spell of idleness ends with input, the first and those after it.
void WaylandTest::idleEndsOnExtIdleNotify()
{
    StrictCompositor compositor;
    QVERIFY(compositor.listening());
    const DisplayAt at(compositor.socketPath());
    WaylandDesktop desktop;
    QVERIFY(desktop.available());
    QCOMPARE(desktop.idleSource(), QString("ext-idle-notify-v1"));
    desktop.setIdleTimeout(1500);
    QTRY_COMPARE_WITH_TIMEOUT(compositor.notifications(), 1, 10000);
    for (int spell = 1; spell <= 2; ++spell) {
        QCOMPARE(desktop.idleMs(), qint64(0));
        compositor.tellIdle(true);
        QTRY_VERIFY2_WITH_TIMEOUT(desktop.idleMs() >= 1500, qPrintable(QString("spell %1").arg(spell)),
                                  10000);
        compositor.tellIdle(false);
        QTRY_VERIFY2_WITH_TIMEOUT(desktop.idleMs() == 0, qPrintable(QString("spell %1").arg(spell)), 10000);
    }
}

// A focused full-screen window that only the toplevel list tells of, at the version that has that
// state: sway 1.7 tells it at any version, so focusedFullScreenWindow sees it whatever was bound.
void WaylandTest::fullScreenFromAToplevelListThatKeepsToItsVersion()
{
    StrictCompositor compositor;
    QVERIFY(compositor.listening());
    const DisplayAt at(compositor.socketPath());
    WaylandDesktop desktop;
    QVERIFY(desktop.hasToplevels());
    QVERIFY(desktop.fullScreenActive());
}

enum class Where
{
    Sway,
    Strict,
    Nobody,
};
Q_DECLARE_METATYPE(Where)

// The layer shell's way of flashing is taken only where the compositor offers all that it needs;
// elsewhere (GNOME's compositor offers no layer shell) the way of Qt's own windows, rather than a
// first flash through a shell that is not there.
void WaylandTest::layerShellOnlyWhereAllItNeedsIsOffered_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("layerShell");
    using C = StrictCompositor;
    QTest::newRow("sway") << Where::Sway << 0 << true;
    QTest::newRow("all three") << Where::Strict << (C::Surfaces | C::SharedMemory | C::LayerShell) << true;
    QTest::newRow("no layer shell") << Where::Strict << (C::Surfaces | C::SharedMemory) << false;
    QTest::newRow("no surfaces") << Where::Strict << (C::SharedMemory | C::LayerShell) << false;
    QTest::newRow("no shared memory") << Where::Strict << (C::Surfaces | C::LayerShell) << false;
    QTest::newRow("no compositor listening") << Where::Nobody << 0 << false;
}

void WaylandTest::layerShellOnlyWhereAllItNeedsIsOffered()
{
    QFETCH(Where, where);
    QFETCH(int, offered);
    QFETCH(bool, layerShell);
    std::optional<StrictCompositor> strict;
    const QTemporaryDir empty;
    std::optional<DisplayAt> at;
    if (where == Where::Strict) {
        strict.emplace(offered);
        QVERIFY(strict->listening());
        at.emplace(strict->socketPath());
    } else if (where == Where::Nobody) {
        at.emplace(empty.filePath("wayland-nobody"));
    }
    NativeOverlayWindow owner;
    const std::unique_ptr<Presenter> presenter = Presenter::make(Presenter::Session::Wayland, owner);
    QVERIFY(presenter);
    QCOMPARE(presenter->session() == Presenter::Session::Wayland, layerShell);
    if (!layerShell)
        QVERIFY(presenter->session() == Presenter::Session::X11Composited);
}

// Full screen counts only while that window has the focus. sway keeps a full-screen window full
// screen while the focus is on another workspace or monitor; on its own workspace a new window maps
// behind it without the focus, and focusing one there ends full screen, so the focus goes elsewhere.
void WaylandTest::focusedFullScreenWindow()
{
    WaylandDesktop desktop;
    QVERIFY(desktop.hasToplevels());
    const auto active = [&] {
        desktop.catchUp();
        return desktop.fullScreenActive();
    };
    const QStringList outputsBefore = outputs();
    const auto cleanup = qScopeGuard([] {
        sway("workspace 1");
        closeWindows({"wl-full", "wl-two"});
    });
    QVERIFY(openWindow("wl-full"));
    sway("[title=\"wl-full\"] focus");
    QTRY_VERIFY_WITH_TIMEOUT(swayWindow("wl-full").focused, 10000);
    QVERIFY(!active());
    sway("[title=\"wl-full\"] fullscreen enable");
    QTRY_VERIFY_WITH_TIMEOUT(active(), 10000);

    // Each moves the focus away from the full-screen window; false when it could not.
    const std::pair<const char *, std::function<bool()>> elsewhere[] = {
        {"an empty workspace",
         [] {
             sway("workspace 2");
             return true;
         }},
        {"a window on another workspace",
         [] {
             sway("workspace 3");
             return openWindow("wl-two") &&
                    QTest::qWaitFor([] { return swayWindow("wl-two").focused; }, 10000);
         }},
        {"another monitor",
         [&] {
             sway("create_output");
             if (!QTest::qWaitFor([&] { return outputs().size() > outputsBefore.size(); }, 10000))
                 return false;
             for (const QString &output : outputs())
                 if (!outputsBefore.contains(output))
                     sway(QStringLiteral("focus output %1").arg(output));
             return true;
         }},
    };
    for (const auto &[where, leave] : elsewhere) {
        QVERIFY2(leave(), where);
        QTRY_VERIFY2_WITH_TIMEOUT(!swayWindow("wl-full").focused, where, 10000);
        QVERIFY2(swayWindow("wl-full").fullScreen, where);
        QTRY_VERIFY2_WITH_TIMEOUT(!active(), where, 10000);
        sway("[title=\"wl-full\"] focus");
        QTRY_VERIFY2_WITH_TIMEOUT(swayWindow("wl-full").focused, where, 10000);
        QVERIFY2(swayWindow("wl-full").fullScreen, where);
        QTRY_VERIFY2_WITH_TIMEOUT(active(), where, 10000);
    }

    // Focused, no longer full screen.
    sway("[title=\"wl-full\"] fullscreen disable");
    QTRY_VERIFY_WITH_TIMEOUT(!swayWindow("wl-full").fullScreen, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!active(), 10000);
}

// An output as sway has it: its place and size in the layout's logical pixels, its scale, and the
// pixels of its mode turned as it is; not found, an empty place.
struct SwayOutput
{
    QRect rect;
    double scale = 0;
    QSize pixels;
};
SwayOutput swayOutput(const QString &name)
{
    for (const QJsonValue value :
         QJsonDocument::fromJson(run("swaymsg", {"-t", "get_outputs"}).toUtf8()).array()) {
        const QJsonObject o = value.toObject();
        if (o.value("name").toString() != name)
            continue;
        const QJsonObject r = o.value("rect").toObject(), mode = o.value("current_mode").toObject();
        const QSize pixels(mode.value("width").toInt(), mode.value("height").toInt());
        const QString transform = o.value("transform").toString();
        return {QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                      r.value("height").toInt()),
                o.value("scale").toDouble(),
                transform.contains("90") || transform.contains("270") ? pixels.transposed() : pixels};
    }
    return {};
}

void WaylandTest::outputsInTheirOwnPixels_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("transform");
    QTest::addColumn<QSize>("pixels"); // of a 1280x720 mode
    QTest::newRow("scale 1") << "1"
                             << "normal" << QSize(1280, 720);
    QTest::newRow("scale 1.5") << "1.5"
                               << "normal" << QSize(1280, 720);
    QTest::newRow("scale 2") << "2"
                             << "normal" << QSize(1280, 720);
    QTest::newRow("turned a quarter, at 1.5") << "1.5"
                                              << "90" << QSize(720, 1280);
}

// Each output where the compositor has it in logical pixels, and in the pixels it shows, whatever its
// scale and however it is turned: as sway itself tells them.
void WaylandTest::outputsInTheirOwnPixels()
{
    QFETCH(QString, scale);
    QFETCH(QString, transform);
    QFETCH(QSize, pixels);
    const QString name = outputs().value(0);
    const auto cleanup = qScopeGuard([&] {
        sway(QStringLiteral("output %1 scale 1 transform normal").arg(name));
        if (!QTest::qWaitFor([&] { return swayOutput(name).scale == 1; }, 20000))
            qWarning("%s stays at scale %g", qPrintable(name), swayOutput(name).scale);
    });
    QCOMPARE(swayOutput(name).pixels, QSize(1280, 720)); // with-sway.sh's size
    sway(QStringLiteral("output %1 scale %2 transform %3").arg(name, scale, transform));
    QTRY_VERIFY_WITH_TIMEOUT(swayOutput(name).scale == scale.toDouble() && swayOutput(name).pixels == pixels,
                             20000);
    const SwayOutput told = swayOutput(name);
    WaylandOutputs outputs;
    QVERIFY(outputs.ok());
    QList<WaylandOutput> now;
    // The compositor tells a change a moment after sway's own answer.
    const auto caughtUp = [&] {
        now = outputs.now();
        return std::any_of(now.begin(), now.end(),
                           [&](const WaylandOutput &o) { return o.name == name && o.logical == told.rect; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(caughtUp(), 10000);
    for (const WaylandOutput &o : now)
        if (o.name == name) {
            QCOMPARE(o.logical, told.rect);
            QCOMPARE(o.pixels, pixels);
            QVERIFY2(o.hz > 1, qPrintable(QString::number(o.hz)));
        }
}

// Every output at once, a picture of its own on each, at the same place from each output's corner.
void WaylandTest::picturesOnEveryOutputAtOnce()
{
    if (outputs().size() < 2) {
        const int before = int(outputs().size());
        sway("create_output");
        QTRY_VERIFY_WITH_TIMEOUT(outputs().size() > before, 10000);
    }
    LayerSurface layer;
    QVERIFY(layer.ok());
    const QList<LayerSurface::Output> told = layer.outputs();
    QVERIFY(told.size() >= 2);
    const QImage red = filled(QColor(255, 0, 0)), blue = filled(QColor(0, 0, 255));
    const QRect place(QPoint(30, 40), red.size());
    // Where grim finds the middle of each, in the layout's pixels (every output at scale 1).
    QPoint middle[2];
    for (int i = 0; i < 2; ++i) {
        const SwayOutput o = swayOutput(told[i].name);
        QCOMPARE(o.scale, 1.0);
        QCOMPARE(told[i].logical, o.rect);
        middle[i] = o.rect.topLeft() + place.center();
    }
    QVERIFY(pixel(middle[0]) != "ff0000" && pixel(middle[1]) != "0000ff");
    QVERIFY(layer.show({{red, 0, place}, {blue, 1, place}}));
    QTRY_VERIFY_WITH_TIMEOUT(pixel(middle[0]) == "ff0000" && pixel(middle[1]) == "0000ff", 2000);
    layer.hide();
    QTRY_VERIFY_WITH_TIMEOUT(pixel(middle[0]) != "ff0000" && pixel(middle[1]) != "0000ff", 2000);
}

QTEST_MAIN(WaylandTest)
#include "tst_wayland.moc"
