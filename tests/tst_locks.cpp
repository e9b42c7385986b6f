// Every source of a lock reaches the watcher's lockStarted, which takes a picture on the screen down
// at once: logind's lock, a screen saver on the session bus and the X server's screen saver; and what
// --status names as the sources, on each kind of session. Its own program, as the bus library keeps the
// first session and system buses it connects to.
#include "core/FlashGate.h"
#include "desktop/DesktopWatch.h"
#include "support/FakeBus.h"

#include <QDBusObjectPath>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>

using namespace vantrel;

class LocksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyLockIsTold_data();
    void everyLockIsTold();
    void sourcesNameWhatSeesALock();

private:
    bool m_x = false;        // on an X server of its own
    bool m_xwayland = false; // in a Wayland session, with its XWayland
    test::PrivateBus m_session{"locks-session"}, m_system{"locks-system"};
    test::FakeObject *m_login = nullptr;
    test::FakeObject *m_saver = nullptr;
    std::shared_ptr<std::atomic<bool>> m_saverActive = std::make_shared<std::atomic<bool>>(false);
};

namespace {

const QString kSessionInterface = "org.freedesktop.login1.Session";

bool xset(const QString &what)
{
    return QProcess::execute("xset", {"s", what}) == 0;
}

} // namespace

void LocksTest::initTestCase()
{
    // The X row only on the screen its entry gives (e2e/with-desktop.sh), never on the one of whoever
    // runs the tests.
    m_x = qEnvironmentVariableIsSet("VANTREL_WANTS_X");
    m_xwayland = qEnvironmentVariableIsSet("VANTREL_WANTS_XWAYLAND");
    if (m_x && qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X screen, though VANTREL_WANTS_X says e2e/with-desktop.sh gives one");
    if (m_xwayland &&
        (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        QFAIL("no XWayland, though VANTREL_WANTS_XWAYLAND says e2e/with-sway.sh gives one");
    if (!m_x && !m_xwayland)
        qunsetenv("DISPLAY");
    if (!m_xwayland)
        qunsetenv("WAYLAND_DISPLAY");
    QVERIFY2(m_session.start() && m_system.start(), "no dbus-daemon");
    const QString sessionPath = "/org/freedesktop/login1/session/_32";
    m_system.serve("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager")
        .method("GetSessionByPID", [sessionPath](const QDBusMessage &) {
            return QVariant::fromValue(QDBusObjectPath(sessionPath));
        });
    m_login = &m_system.serve("org.freedesktop.login1", sessionPath, kSessionInterface);
    m_login->property(kSessionInterface, "LockedHint", false);
    const QString saver = "org.gnome.ScreenSaver";
    m_saver = &m_session.serve(saver, "/org/gnome/ScreenSaver", saver);
    m_saver->method("GetActive", [active = m_saverActive](const QDBusMessage &) { return active->load(); });
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address().toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_system.address().toLocal8Bit());
}

void LocksTest::everyLockIsTold_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("logind") << "logind";
    QTest::newRow("a screen saver on the session bus") << "bus saver";
    QTest::newRow("the X server's screen saver") << "X saver";
}

// Told when first heard, told again at each start after an end, and not at an end.
void LocksTest::everyLockIsTold()
{
    QFETCH(QString, source);
    std::function<void(bool)> set;
    std::function<bool(const DesktopState &)> reads;
    if (source == "logind") {
        set = [this](bool on) { m_login->changeProperties(kSessionInterface, {{"LockedHint", on}}); };
        reads = [](const DesktopState &d) { return d.sessionLocked; };
    } else if (source == "bus saver") {
        set = [this](bool on) {
            *m_saverActive = on;
            m_saver->signal("ActiveChanged", {on});
        };
        reads = [](const DesktopState &d) { return d.screenSaverActive; };
    } else {
        if (!m_x)
            QSKIP("on an X server of its own only, in the entry locks_x11");
        set = [](bool on) { QVERIFY(xset(on ? "activate" : "reset")); };
        reads = [](const DesktopState &d) { return d.screenSaverActive; };
    }
    // The next row starts at rest whatever fails here.
    const auto atRest = qScopeGuard([&] { set(false); });

    DesktopWatch watch;
    QSignalSpy locks(&watch, &DesktopWatch::lockStarted);
    // Answered once: the X server has what the watcher asked to hear before the lock comes.
    QVERIFY(!reads(watch.current()));
    for (const int told : {1, 2}) {
        set(true);
        QVERIFY2(QTest::qWaitFor([&] { return reads(watch.current()); }, 5000), "no lock read");
        QCOMPARE(int(locks.size()), told);
        set(false);
        QVERIFY2(QTest::qWaitFor([&] { return !reads(watch.current()); }, 5000), "the lock read on");
        QCOMPARE(int(locks.size()), told);
    }
}

// What --status tells of each question, on the session it runs in: no display (the entry locks), an X
// server (locks_x11), or a Wayland session through its XWayland (locks_xwayland), where the X server
// sees none of the Wayland windows, a locker's included.
void LocksTest::sourcesNameWhatSeesALock()
{
    const DesktopWatch watch;
    // The buses' services are named once heard.
    QTRY_VERIFY_WITH_TIMEOUT(watch.sources().lock.contains("logind"), 5000);
    const DesktopWatch::Sources s = watch.sources();
    const QString all = QStringList{s.lock, s.screenSaver, s.idle, s.fullScreen, s.keptAwake}.join('\n');
    qInfo("%s", qPrintable(all));
    QCOMPARE(s.lock.contains("X11"), m_x);
    QCOMPARE(s.lock.contains("Wayland"), m_xwayland);
    QCOMPARE(s.fullScreen.contains("X11 _NET_ACTIVE_WINDOW"), m_x || m_xwayland);
    QCOMPARE(s.fullScreen.contains("XWayland"), m_xwayland);
    // The note on what only suspends the X11 screen saver is for an X server of its own.
    QCOMPARE(s.keptAwake.contains("X11 screen saver"), m_x);
}

QTEST_GUILESS_MAIN(LocksTest)
#include "tst_locks.moc"
