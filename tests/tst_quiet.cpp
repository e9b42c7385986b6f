// The real program on a real X screen (Xvfb, openbox, a compositor) where it must not flash: over
// every X locker, under each desktop's screen saver, while logind says the session is locked, while a
// program keeps the screen awake, over a full-screen program, while paused; and where it must: over a
// maximised window, once each of those has gone. Flashes are counted at the picture's centre by a
// separate process; a flash held back ends its watch when the program logs its decision. Run it
// through e2e/with-desktop.sh --size 1024x768.
#include "desktop/DesktopWatch.h"
#include "support/FakeBus.h"
#include "support/NamedTests.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenProbe.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <unistd.h>

using namespace vantrel;
using test::ScreenProbe;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);
constexpr int kX = 512, kY = 384;
constexpr double kPeriodMs = 5000;
// A flash that was due has come by then, or was held back.
constexpr double kQuietMs = kPeriodMs + 1500;

QImage square(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray settings()
{
    return "#Window1Position 70,10\n#OnscreenTime 50\n#PeriodBetweenFlashes 5000\n#Darkness 255\n"
           "#MyMode ListOrder\n#MyAutoMin False\n#FillScreen False\n";
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// An ordinary user of this machine, for lockers that will not run as root or that read the user's
// password entry. They run in a home of this run's own: besides the password entry it is all of the
// user's they read (xscreensaver its settings, xtrlock nothing), so runs beside each other lock as
// that user at once.
struct DesktopUser
{
    QString name;
    QTemporaryDir home;

    bool find()
    {
        const QStringList got =
            run(QStringLiteral(VANTREL_E2E_DIR "/desktop-user.sh"), {}).split(QLatin1Char(' '));
        if (got.size() != 2 || !home.isValid())
            return false;
        name = got[0];
        return give(home.path());
    }
    // Made the user's, as a file in its home is.
    bool give(const QString &path) const
    {
        const passwd *user = ::getpwnam(name.toLocal8Bit().constData());
        return user && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
    }
    // `command` run as that user, on this display.
    QStringList as(const QStringList &command) const
    {
        QStringList line;
        if (::getuid() == 0)
            line << "setpriv"
                 << "--reuid" << name << "--regid" << name << "--init-groups";
        return line << "env"
                    << "HOME=" + home.path() << "DISPLAY=" + qEnvironmentVariable("DISPLAY") << command;
    }
};

// The desktops' services on buses of the test's own: screen savers and inhibitors on the session bus,
// logind on the system bus.
struct Desktop
{
    test::PrivateBus session{"quiet-session"};
    test::PrivateBus system{"quiet-system"};
    QHash<QString, test::FakeObject *> savers; // by service
    // Read by the services' thread.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> saverActive;
    test::FakeObject *gnomeSession = nullptr;
    std::atomic<bool> gnomeInhibited = false;
    test::FakeObject *mateSession = nullptr;
    std::atomic<bool> mateInhibited = false;
    test::FakeObject *powerManagement = nullptr;
    std::atomic<bool> powerInhibited = false;
    test::FakeObject *loginManager = nullptr;
    test::FakeObject *loginSession = nullptr;

    bool start()
    {
        if (!session.start() || !system.start())
            return false;
        for (const char *desktop : {"freedesktop", "gnome", "xfce", "cinnamon", "mate"}) {
            const QString service = QStringLiteral("org.%1.ScreenSaver").arg(desktop);
            test::FakeObject &saver =
                session.serve(service, QStringLiteral("/org/%1/ScreenSaver").arg(desktop), service);
            const auto active = std::make_shared<std::atomic<bool>>(false);
            saverActive.insert(service, active);
            saver.method("GetActive", [active](const QDBusMessage &) { return active->load(); });
            savers.insert(service, &saver);
        }
        gnomeSession = &session.serve("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                      "org.gnome.SessionManager");
        gnomeSession->method("IsInhibited", [this](const QDBusMessage &call) {
            return gnomeInhibited.load() && (call.arguments().value(0).toUInt() & 8) != 0;
        });
        powerManagement = &session.serve("org.freedesktop.PowerManagement.Inhibit",
                                         "/org/freedesktop/PowerManagement/Inhibit",
                                         "org.freedesktop.PowerManagement.Inhibit");
        powerManagement->method("HasInhibit", [this](const QDBusMessage &) { return powerInhibited.load(); });
        // Xfce's power manager answers under the shorter name too.
        session.bus().registerService("org.freedesktop.PowerManagement");
        mateSession =
            &session.serve("org.mate.SessionManager", "/org/mate/SessionManager", "org.mate.SessionManager");
        mateSession->method("IsInhibited", [this](const QDBusMessage &call) {
            return mateInhibited.load() && (call.arguments().value(0).toUInt() & 8) != 0;
        });

        loginManager = &system.serve("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager");
        loginManager->method("GetSessionByPID", [](const QDBusMessage &) {
            return QVariant::fromValue(QDBusObjectPath("/org/freedesktop/login1/session/test"));
        });
        loginManager->property("org.freedesktop.login1.Manager", "BlockInhibited",
                               QString("handle-lid-switch"));
        loginSession = &system.serve("org.freedesktop.login1", "/org/freedesktop/login1/session/test",
                                     "org.freedesktop.login1.Session");
        loginSession->property("org.freedesktop.login1.Session", "LockedHint", false);
        return true;
    }

    void setSaver(const QString &service, bool on)
    {
        *saverActive[service] = on;
        savers[service]->signal("ActiveChanged", {on});
    }
    void setGnomeInhibited(bool on)
    {
        gnomeInhibited = on;
        gnomeSession->signal(on ? "InhibitorAdded" : "InhibitorRemoved",
                             {QVariant::fromValue(QDBusObjectPath("/org/gnome/SessionManager/Inhibitor1"))});
    }
    void setMateInhibited(bool on)
    {
        mateInhibited = on;
        mateSession->signal(on ? "InhibitorAdded" : "InhibitorRemoved",
                            {QVariant::fromValue(QDBusObjectPath("/org/mate/SessionManager/Inhibitor1"))});
    }
    void setPowerInhibited(bool on)
    {
        powerInhibited = on;
        powerManagement->signal("HasInhibitChanged", {on});
    }
    void setLocked(bool on)
    {
        loginSession->property("org.freedesktop.login1.Session", "LockedHint", on);
        loginSession->signal(
            "PropertiesChanged",
            {QString("org.freedesktop.login1.Session"), QVariantMap{{"LockedHint", on}}, QStringList()},
            "org.freedesktop.DBus.Properties");
    }
    // Not announced by logind; the program asks.
    void setIdleBlocked(bool on)
    {
        loginManager->property("org.freedesktop.login1.Manager", "BlockInhibited",
                               QString(on ? "handle-lid-switch:idle:sleep" : "handle-lid-switch"));
    }

    void environ(QProcessEnvironment &env) const
    {
        env.insert("DBUS_SESSION_BUS_ADDRESS", session.address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", system.address());
    }
};

// What holds flashes back, how the program names it in its log, and how it comes and goes.
struct Situation
{
    QString name;
    QString reason;
    std::function<bool()> enter; // true once it is in effect
    std::function<void()> leave;
};

// A locker the test starts, ended with its helpers (xscreensaver draws from a child of its own).
struct Locker
{
    QProcess process;
    bool start(const QStringList &line)
    {
        process.start(line.first(), line.mid(1));
        return process.waitForStarted();
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        run("pkill", {"-TERM", "-P", QString::number(process.processId())});
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// The last few things the program logged, for a failure's message.
QString logTail(const test::ProgramUnderTest &program)
{
    const QStringList events = program.flashEvents();
    return "; the log ends " + events.mid(std::max(0, int(events.size()) - 3)).join(" | ");
}

// Buses on which every service the program may ask is installed, so that the bus would start it if
// asked to, and none runs: starting one writes its name into `started`. Services of the test's own
// come and go on them as processes.
struct InstalledOnly
{
    QTemporaryDir dir;
    test::PrivateBus session{"installed-session"};
    test::PrivateBus system{"installed-system"};

    // Every name the program listens to on the session bus.
    static QStringList sessionNames()
    {
        return {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver",
                "org.cinnamon.ScreenSaver", "org.mate.ScreenSaver", "org.gnome.SessionManager",
                "org.mate.SessionManager", "org.freedesktop.PowerManagement",
                "org.freedesktop.PowerManagement.Inhibit", "org.gnome.Mutter.IdleMonitor",
                // Asked by Qt for the tray icon.
                "org.kde.StatusNotifierWatcher"};
    }

    bool start()
    {
        const auto install = [this](const QString &folder, const QStringList &names) {
            QDir().mkpath(dir.filePath(folder));
            for (const QString &name : names)
                test::writeFile(dir.filePath(folder + "/" + name + ".service"),
                                QString("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"echo %1 >> %2\"\n")
                                    .arg(name, dir.filePath("started"))
                                    .toUtf8());
            return dir.filePath(folder);
        };
        return dir.isValid() && session.start(install("session", sessionNames())) &&
               system.start(install("system", {"org.freedesktop.login1"}));
    }
    QStringList started() const
    {
        return QString::fromUtf8(test::readFile(dir.filePath("started"))).split('\n', Qt::SkipEmptyParts);
    }
    void environ(QProcessEnvironment &env) const
    {
        env.insert("DBUS_SESSION_BUS_ADDRESS", session.address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", system.address());
    }
};

// A desktop's service as a process on a bus: it answers `method` with what the test last said, and
// never signals. Killed, it leaves the bus as a crashed service does.
struct ServiceProcess
{
    QProcess process;
    QString answerFile;

    bool start(const QString &busAddress, const QString &answers, const QStringList &line, bool answer)
    {
        answerFile = answers;
        say(answer);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VANTREL_FAKE_SERVICE, QStringList{answerFile} + line);
        return process.waitForStarted() &&
               QTest::qWaitFor(
                   [this] {
                       return process.canReadLine() || process.waitForReadyRead(100) ||
                              process.state() == QProcess::NotRunning;
                   },
                   10000) &&
               process.readLine().trimmed() == "ready";
    }
    // What it answers from now on, with no word on the bus.
    void say(bool answer) const
    {
        // Whole, so that a question meanwhile reads the old word or the new one.
        QSaveFile file(answerFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answer ? "true\n" : "false\n");
        QVERIFY(file.commit());
    }
    void kill()
    {
        process.kill();
        process.waitForFinished();
    }
    ~ServiceProcess()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
    }
};

// The desktop's tray as Qt's status-notifier code asks it: its properties read through the object's
// introspection, the items it was given kept.
class FakeTrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    QStringList registered;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }
public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service) { registered << service; }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &) {}
};

} // namespace

class QuietTest : public QObject
{
    Q_OBJECT
public:
    // The functions named on the command line.
    QStringList named;

private slots:
    void initTestCase();
    void desktopWatchSeesWhatTheScreenShows();
    void desktopWatchHearsTheBuses();
    void desktopWatchPutsTheXServersIdleFirst();
    void xLockersHideEveryFlash();
    void ownMenuIsNoLock();
    void screenSaversHoldFlashesBack();
    void locksAndInhibitorsHoldFlashesBack();
    void busQuestionsStartNothing();
    void noSessionBusNoneLaunched();
    void screenSaverThatDiesLetsFlashesBack();
    void inhibitorsThatNeverSignalAreAsked();
    void fullScreenHoldsFlashesBack();
    void lockAtAFlashAndPauseKeys();
    void fullScreenStaysUnredirected();
    void pauseOutlastsARestart();
    void fullScreenOptionOff();
    void trayIconPausesAndResumes();
    void trayIconWaitsForTheWatcher();
    void cleanup() { m_program = nullptr; }
    void cleanupTestCase();

private:
    // Pictures seen at the centre within `ms`, at most `atMost`.
    int flashesWithin(double ms, int atMost = 10);
    // Waits for the next flash to end, so that what is tried next starts a whole period before the
    // one after. A compositor starved by a busy machine may never draw a 50 ms picture: up to four
    // that the program says it showed are waited for.
    bool nextFlash();
    bool waitForColour(QColor colour, double ms, bool equal = true);
    void startProgram(test::ProgramUnderTest &program, const QByteArray &options = "#PauseKey Ctrl+Alt+P\n");
    // Enters the situation, sees the program hold the next flash back for its reason with no picture
    // on the screen meanwhile, leaves it and sees flashing come back. `afterFlash`: a flash has just
    // ended (the one that showed flashing back after the situation before), so none is waited for.
    void holdsBack(test::ProgramUnderTest &program, const Situation &s, bool afterFlash = false);
    // Each situation in turn, the next entered as soon as flashing has come back from the one before.
    void holdsBackEach(test::ProgramUnderTest &program, const QList<Situation> &situations);
    QString panelTitle();
    // xtrlock, which draws nothing and only takes the keyboard and mouse.
    Situation xtrlock(Locker &locker, const QString &name);

    // A program on the installed-only buses, its first flash seen.
    void startOnInstalledOnly(test::ProgramUnderTest &program);

    ScreenProbe m_probe;
    Desktop m_desktop;
    InstalledOnly m_installed;
    DesktopUser m_user;
    QProcess m_xterm;
    const test::ProgramUnderTest *m_program = nullptr; // the one started last in this test
};

void QuietTest::initTestCase()
{
    QVERIFY2(m_probe.ok(), "no X display");
    // Pictures here stay 50 ms; a sample every 2 ms or so sees each one.
    m_probe.setSampleGapUs(1000);
    QVERIFY(!qgetenv("VANTREL_BINARY").isEmpty());
    QCOMPARE(m_probe.width(), 1024);
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.compositorRunning(), 10000);
    QVERIFY2(m_desktop.start(), "no dbus-daemon");
    QVERIFY2(m_installed.start(), "no dbus-daemon");
    // The watcher tried in this process hears the same buses as the program.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_desktop.session.address().toLocal8Bit());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_desktop.system.address().toLocal8Bit());
    QVERIFY2(m_user.find(), "no desktop user");
}

void QuietTest::cleanupTestCase()
{
    if (m_xterm.state() != QProcess::NotRunning) {
        m_xterm.kill();
        m_xterm.waitForFinished();
    }
}

int QuietTest::flashesWithin(double ms, int atMost)
{
    return int(m_probe.watchFor(kX, kY, kRed, atMost, ms).size());
}

bool QuietTest::nextFlash()
{
    const qsizetype before = m_program ? m_program->flashLog().size() : 0;
    const auto seen = m_probe.watchFor(kX, kY, kRed, 1, 5 * kPeriodMs + 3000, [&] {
        return m_program && m_program->flashLog().size() >= before + 4;
    });
    const bool ok = !seen.isEmpty() && seen.last().offMs > 0;
    if (!ok && m_program)
        qWarning("no flash seen; the program showed %d meanwhile%s",
                 int(m_program->flashLog().size() - before), qPrintable(logTail(*m_program)));
    return ok;
}

bool QuietTest::waitForColour(QColor colour, double ms, bool equal)
{
    return QTest::qWaitFor([&] { return test::closeTo(m_probe.pixel(kX, kY), colour, 2) == equal; }, int(ms));
}

void QuietTest::startProgram(test::ProgramUnderTest &program, const QByteArray &options)
{
    m_desktop.environ(program.env);
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}}, options);
    m_program = &program;
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowNamed("Vantrel"), 20000);
}

QString QuietTest::panelTitle()
{
    for (const QString &title : {QString("Vantrel"), QString("Vantrel (paused)")})
        if (m_probe.windowsNamed(title, true) > 0)
            return title;
    const QString found = run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel( \\(.*\\))?$"});
    return found.isEmpty() ? QString() : run("xdotool", {"getwindowname", found.section('\n', 0, 0)});
}

void QuietTest::holdsBack(test::ProgramUnderTest &program, const Situation &s, bool afterFlash)
{
    if (!afterFlash)
        QVERIFY2(nextFlash(), qPrintable(s.name + ": no flash before" + logTail(program)));
    const int skipsBefore = program.skips(s.reason);
    if (!s.enter()) {
        s.leave();
        QFAIL(qPrintable(s.name + ": did not come"));
    }
    // Watched until the program says it held a flash back for this reason; a picture meanwhile fails.
    const auto flashes = m_probe.watchFor(kX, kY, kRed, 10, 2 * kPeriodMs + 3000,
                                          [&] { return program.skips(s.reason) > skipsBefore; });
    const bool heldBack = program.skips(s.reason) > skipsBefore;
    s.leave();
    QVERIFY2(heldBack,
             qPrintable(s.name + ": no flash held back for \"" + s.reason + "\"" + logTail(program)));
    QVERIFY2(flashes.isEmpty(), qPrintable(s.name + QString(": %1 pictures seen").arg(flashes.size())));
    QVERIFY2(nextFlash(), qPrintable(s.name + ": flashing did not come back" + logTail(program)));
}

void QuietTest::holdsBackEach(test::ProgramUnderTest &program, const QList<Situation> &situations)
{
    for (qsizetype i = 0; i < situations.size(); ++i) {
        holdsBack(program, situations[i], i > 0);
        if (QTest::currentTestFailed())
            return;
    }
}

// The watcher itself, in this process: each X source reads as the desktop shows it, and asking costs
// little (printed: it runs before every flash).
void QuietTest::desktopWatchSeesWhatTheScreenShows()
{
    DesktopWatch watch;
    DesktopState d = watch.current();
    QVERIFY(d.idleMs >= 0); // the X server's screen saver extension answers
    QVERIFY(!d.lockerOnTop && !d.fullScreenActive && !d.screenSaverActive);

    QVector<qint64> ns;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        d = watch.current();
        ns.append(clock.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    qInfo("asking the desktop before a flash: median %.3f ms, slowest %.3f ms", ns[25] / 1e6,
          ns.last() / 1e6);

    // Windows of other programs, as lockers, menus and games make them.
    using Kind = ScreenProbe::WindowKind;
    struct Row
    {
        const char *name;
        QRect at;
        Kind kind;
        bool grabKeyboard;
        bool locker, fullScreen;
    };
    const QList<Row> rows{
        {"a locker one pixel short of each edge", {1, 1, 1022, 766}, {true}, false, true, false},
        {"a menu", {100, 100, 200, 300}, {true}, false, false, false},
        {"an invisible window, keyboard free", {0, 0, 1, 1}, {true, true}, false, false, false},
        {"an invisible window, keyboard held", {0, 0, 1, 1}, {true, true}, true, true, false},
        {"an undecorated window the monitor's size, focused",
         {0, 0, 1024, 768},
         {false, false, true, true},
         false,
         false,
         true},
        {"a smaller undecorated window, focused",
         {0, 0, 1024, 700},
         {false, false, true, true},
         false,
         false,
         false},
    };
    ScreenProbe other; // another program, on a connection of its own
    for (const Row &row : rows) {
        const unsigned long window =
            other.makeWindow(row.at.x(), row.at.y(), row.at.width(), row.at.height(), row.kind);
        if (row.grabKeyboard)
            QVERIFY(other.grabKeyboard(true));
        const auto seen = [&] {
            const DesktopState now = watch.current();
            return now.lockerOnTop == row.locker && now.fullScreenActive == row.fullScreen;
        };
        const DesktopState last = watch.current();
        QVERIFY2(QTest::qWaitFor(seen, 5000), qPrintable(QString("%1: locker %2, full screen %3, active %4")
                                                             .arg(row.name)
                                                             .arg(last.lockerOnTop)
                                                             .arg(last.fullScreenActive)
                                                             .arg(m_probe.activeWindowTitle())));
        if (row.grabKeyboard)
            other.grabKeyboard(false);
        other.destroyWindow(window);
    }
    // Only what lies above every managed window counts: the same window beneath them (a desktop drawn
    // by a program of its own) is no locker.
    {
        const unsigned long managed = other.makeWindow(100, 100, 200, 200, Kind{});
        const unsigned long cover = other.makeWindow(0, 0, 1024, 768, Kind{true});
        QTRY_VERIFY_WITH_TIMEOUT(watch.current().lockerOnTop, 5000);
        other.lowerWindow(cover);
        QTRY_VERIFY_WITH_TIMEOUT(!watch.current().lockerOnTop, 5000);
        other.destroyWindow(cover);
        other.destroyWindow(managed);
    }

    QProcess lock;
    lock.start("i3lock", {"-n", "-c", "202020"});
    QVERIFY(lock.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().lockerOnTop, 10000);
    lock.kill();
    lock.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().lockerOnTop, 10000);

    QProcess xterm;
    xterm.start("xterm", {"-fullscreen", "-title", "watchxterm"});
    QVERIFY(xterm.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().fullScreenActive, 10000);
    QVERIFY(!watch.current().lockerOnTop); // a managed full-screen window is no locker
    run("wmctrl", {"-r", "watchxterm", "-b", "remove,fullscreen"});
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().fullScreenActive, 10000);
    run("wmctrl", {"-r", "watchxterm", "-b", "add,maximized_vert,maximized_horz"});
    QTRY_VERIFY_WITH_TIMEOUT(
        run("xprop", {"-name", "watchxterm", "_NET_WM_STATE"}).contains("MAXIMIZED_HORZ"), 10000);
    QVERIFY(!watch.current().fullScreenActive);
    // Maximised still with the focus on a window inside it, as some toolkits keep it: the window
    // manager's frame around it covers the monitor, and is no game's own window.
    {
        const QString client = run("xdotool", {"search", "--name", "^watchxterm$"}).section('\n', 0, 0);
        const QRegularExpressionMatch child =
            QRegularExpression("^\\s+(0x[0-9a-f]+) ", QRegularExpression::MultilineOption)
                .match(run("xwininfo", {"-children", "-id", client}));
        QVERIFY2(child.hasMatch(), "no window inside the xterm's");
        const unsigned long inside = child.captured(1).toULong(nullptr, 16);
        run("xdotool", {"windowfocus", QString::number(inside)});
        QTRY_COMPARE_WITH_TIMEOUT(m_probe.focus(), inside, 5000);
        QVERIFY(!watch.current().fullScreenActive);
    }
    xterm.kill();
    xterm.waitForFinished();

    // Two monitors, the main one on the right: a game's own window over the left one, with the focus,
    // is a full-screen program there, and no locker.
    run("xrandr", {"--setmonitor", "left", "512/135x768/203+0+0", "screen"});
    run("xrandr", {"--setmonitor", "*right", "512/135x768/203+512+0", "none"});
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, 10000);
    {
        ScreenProbe game;
        const unsigned long window = game.makeWindow(0, 0, 512, 768, Kind{true, false, false, true});
        QTRY_VERIFY_WITH_TIMEOUT(watch.current().fullScreenActive, 5000);
        QVERIFY(!watch.current().lockerOnTop);
        game.destroyWindow(window);
    }
    run("xrandr", {"--delmonitor", "left"});
    run("xrandr", {"--delmonitor", "right"});
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 1, 10000);

    // The X server's own screen saver reads as one, and its start is told at once, as a lock's is; its
    // end is no lock. What the server tells of each comes before the answer that reads it so.
    QSignalSpy locks(&watch, &DesktopWatch::lockStarted);
    run("xset", {"s", "activate"});
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().screenSaverActive, 5000);
    const qsizetype started = locks.size();
    QVERIFY(started >= 1);
    run("xset", {"s", "reset"});
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().screenSaverActive, 5000);
    QCOMPARE(locks.size(), started);
}

// Each desktop's screen saver, logind's lock and every kind of inhibitor, as the watcher hears them.
void QuietTest::desktopWatchHearsTheBuses()
{
    // A screen saver, logind's lock and its idle inhibitor already on at the start are heard, and so
    // are their ends; off reads off only once every inhibitor has answered, so that it is what they
    // said, not what nothing heard yet reads as.
    // Whatever fails here, the tests after it start on a desktop at rest.
    const auto atRest = qScopeGuard([this] {
        for (const QString &service : m_desktop.savers.keys())
            m_desktop.setSaver(service, false);
        m_desktop.setLocked(false);
        m_desktop.setIdleBlocked(false);
        m_desktop.setGnomeInhibited(false);
        m_desktop.setMateInhibited(false);
        m_desktop.setPowerInhibited(false);
    });
    m_desktop.setSaver("org.mate.ScreenSaver", true);
    m_desktop.setLocked(true);
    m_desktop.setIdleBlocked(true);
    DesktopWatch watch;
    QSignalSpy locks(&watch, &DesktopWatch::lockStarted);
    const auto describe = [&] {
        const DesktopState d = watch.current();
        return QString("screen saver %1, locked %2, kept awake %3; kept awake by: %4")
            .arg(d.screenSaverActive)
            .arg(d.sessionLocked)
            .arg(d.keptAwake)
            .arg(watch.sources().keptAwake);
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const DesktopState d = watch.current();
                     return d.screenSaverActive && d.sessionLocked && d.keptAwake;
                 },
                 5000),
             qPrintable(describe()));
    m_desktop.setSaver("org.mate.ScreenSaver", false);
    m_desktop.setLocked(false);
    m_desktop.setIdleBlocked(false);
    const QStringList inhibitorNames{"org.gnome.SessionManager", "org.mate.SessionManager",
                                     "org.freedesktop.PowerManagement.Inhibit",
                                     "org.freedesktop.PowerManagement"};
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QString answered = watch.sources().keptAwake;
                     const DesktopState d = watch.current();
                     return std::all_of(inhibitorNames.begin(), inhibitorNames.end(),
                                        [&](const QString &service) {
                                            return answered.contains(service + " (session bus)");
                                        }) &&
                            !d.screenSaverActive && !d.sessionLocked && !d.keptAwake;
                 },
                 5000),
             qPrintable(describe()));
    locks.clear();
    for (const QString &service : m_desktop.savers.keys()) {
        const int before = int(locks.size());
        m_desktop.setSaver(service, true);
        QVERIFY2(QTest::qWaitFor([&] { return watch.current().screenSaverActive; }, 5000),
                 qPrintable(service));
        QCOMPARE(locks.size(), before + 1);
        m_desktop.setSaver(service, false);
        QVERIFY2(QTest::qWaitFor([&] { return !watch.current().screenSaverActive; }, 5000),
                 qPrintable(service));
    }
    const QList<QPair<QString, std::function<void(bool)>>> inhibitors{
        {"GNOME", [this](bool on) { m_desktop.setGnomeInhibited(on); }},
        {"MATE", [this](bool on) { m_desktop.setMateInhibited(on); }},
        {"power management", [this](bool on) { m_desktop.setPowerInhibited(on); }},
        {"logind", [this](bool on) { m_desktop.setIdleBlocked(on); }},
    };
    for (const auto &[name, set] : inhibitors) {
        set(true);
        QVERIFY2(QTest::qWaitFor([&] { return watch.current().keptAwake; }, 5000), qPrintable(name));
        set(false);
        QVERIFY2(QTest::qWaitFor([&] { return !watch.current().keptAwake; }, 5000), qPrintable(name));
    }
    const int before = int(locks.size());
    m_desktop.setLocked(true);
    QTRY_VERIFY_WITH_TIMEOUT(watch.current().sessionLocked, 5000);
    QCOMPARE(locks.size(), before + 1);
    m_desktop.setLocked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.current().sessionLocked, 5000);
}

// GNOME's idle monitor on the bus beside the X server's own idle time: the X server's counts, which
// sees this display's keyboard and mouse.
void QuietTest::desktopWatchPutsTheXServersIdleFirst()
{
    const QString service = "org.gnome.Mutter.IdleMonitor";
    const auto asked = std::make_shared<std::atomic<int>>(0);
    static constexpr quint64 kDay = 24ull * 3600 * 1000;
    m_desktop.session.serve(service, "/org/gnome/Mutter/IdleMonitor/Core", service)
        .method("GetIdletime", [asked](const QDBusMessage &) {
            ++*asked;
            return QVariant::fromValue(kDay);
        });
    const auto gone = qScopeGuard([&] { m_desktop.session.leave(service); });
    DesktopWatch watch;
    // Asked again only once the first answer has come in.
    QTRY_VERIFY_WITH_TIMEOUT((watch.current(), asked->load() >= 2), 5000);
    const DesktopState d = watch.current();
    QVERIFY2(d.idleMs >= 0 && d.idleMs < qint64(kDay / 2), qPrintable(QString::number(d.idleMs)));
    QCOMPARE(watch.sources().idle, QString("X11 MIT-SCREEN-SAVER"));
}

Situation QuietTest::xtrlock(Locker &locker, const QString &name)
{
    return {name, "locked",
            [this, &locker] {
                return locker.start(m_user.as({"xtrlock"})) &&
                       QTest::qWaitFor([this] { return m_probe.keyboardGrabbed(); }, 10000);
            },
            [&locker] { locker.stop(); }};
}

// Every X locker Debian has: those that draw over the screen, one a pixel short of its edges, one
// that leaves the screen as it was and only takes the keyboard and mouse.
void QuietTest::xLockersHideEveryFlash()
{
    test::ProgramUnderTest program;
    startProgram(program);
    Locker locker;
    const auto start = [&](const QStringList &line) { return locker.start(line); };
    const auto stop = [&] { locker.stop(); };
    const auto covered = [&] { return waitForColour(kGrey, 10000, false); };
    // A copy: some containers refuse to run the packaged one for the capability it carries.
    const QString slock = QDir::temp().filePath(QStringLiteral("vantrel-slock-%1").arg(::getpid()));
    QFile::remove(slock);
    QVERIFY(QFile::copy("/usr/bin/slock", slock));
    QFile(slock).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                                QFile::ReadGroup | QFile::ReadOther);
    const QString xscreensaverSettings = m_user.home.filePath(".xscreensaver");
    test::writeFile(xscreensaverSettings, "mode: blank\nlock: True\nsplash: False\n");
    QVERIFY(m_user.give(xscreensaverSettings));

    const QList<Situation> lockers{
        {"i3lock", "locked",
         [&] {
             return start({"i3lock", "-n", "-c", "202020"}) && covered();
         },
         stop},
        {"slock", "locked", [&] { return start({slock}) && covered(); }, stop},
        {"xsecurelock", "locked", [&] { return start({"xsecurelock"}) && covered(); }, stop},
        {"xscreensaver", "locked",
         [&] {
             return start(m_user.as({"xscreensaver", "-no-splash"})) &&
                    QTest::qWaitFor(
                        [&] {
                            return run(m_user.as({"xscreensaver-command", "-lock"}).first(),
                                       m_user.as({"xscreensaver-command", "-lock"}).mid(1))
                                .contains("locking");
                        },
                        10000) &&
                    covered();
         },
         stop},
        xtrlock(locker, "xtrlock"),
    };
    holdsBackEach(program, lockers);
    QFile::remove(slock);
}

// Each desktop's screen saver, heard on the session bus.
void QuietTest::screenSaversHoldFlashesBack()
{
    test::ProgramUnderTest program;
    startProgram(program);

    QList<Situation> situations;
    for (const QString &service : m_desktop.savers.keys())
        situations.append({service, "screen saver",
                           [this, service] { return m_desktop.setSaver(service, true), true; },
                           [this, service] { m_desktop.setSaver(service, false); }});
    holdsBackEach(program, situations);
}

// logind's lock and every inhibitor, heard on the buses.
void QuietTest::locksAndInhibitorsHoldFlashesBack()
{
    test::ProgramUnderTest program;
    startProgram(program);

    QList<Situation> situations;
    situations.append({"logind's lock", "locked", [this] { return m_desktop.setLocked(true), true; },
                       [this] { m_desktop.setLocked(false); }});
    situations.append({"a GNOME inhibitor", "kept awake",
                       [this] { return m_desktop.setGnomeInhibited(true), true; },
                       [this] { m_desktop.setGnomeInhibited(false); }});
    situations.append({"a MATE inhibitor", "kept awake",
                       [this] { return m_desktop.setMateInhibited(true), true; },
                       [this] { m_desktop.setMateInhibited(false); }});
    situations.append({"a KDE or Xfce inhibitor", "kept awake",
                       [this] { return m_desktop.setPowerInhibited(true), true; },
                       [this] { m_desktop.setPowerInhibited(false); }});
    situations.append({"logind's idle inhibitor", "kept awake",
                       [this] { return m_desktop.setIdleBlocked(true), true; },
                       [this] { m_desktop.setIdleBlocked(false); }});
    holdsBackEach(program, situations);
}

void QuietTest::startOnInstalledOnly(test::ProgramUnderTest &program)
{
    m_installed.environ(program.env);
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}}, "#PauseKey Ctrl+Alt+P\n");
    m_program = &program;
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowNamed("Vantrel"), 20000);
}

// A question to the desktop starts nothing: on buses where every service the program asks is
// installed and none runs, neither --status nor a run with its flashes starts one.
void QuietTest::busQuestionsStartNothing()
{
    const QString vantrel = qEnvironmentVariable("VANTREL_BINARY");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    m_installed.environ(env);
    QProcess status;
    status.setProcessEnvironment(env);
    status.start(vantrel, {"--status"});
    QVERIFY(status.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(status.readAllStandardOutput());
    QCOMPARE(status.exitCode(), 0);
    QCOMPARE(m_installed.started(), QStringList());
    // Nothing on these buses tells of a program keeping the screen awake, nor could anything of one
    // that only suspends the X screen saver.
    const QString awake = said.section("Kept awake:", 1).section('\n', 0, 0);
    QVERIFY2(awake.contains("not available here") && awake.contains("suspends the X11 screen saver"),
             qPrintable(said));

    {
        test::ProgramUnderTest program;
        startOnInstalledOnly(program);
        // The questions of the start and of two flashes asked.
        QVERIFY(nextFlash());
        QVERIFY(nextFlash());
        QCOMPARE(m_installed.started(), QStringList());
    }
}

// Where no session bus is given, none is launched for the display: neither --status nor a run with its
// flashes has the bus library start dbus-launch. The library runs the system's where there is one,
// else the first along PATH: the test's there writes down that it ran, and the system's is seen by
// what it leaves, the display's selection for this user's bus and the bus's file in ~/.dbus.
void QuietTest::noSessionBusNoneLaunched()
{
    QTemporaryDir bin;
    const QString ran = bin.filePath("ran");
    test::writeFile(bin.filePath("dbus-launch"), "#!/bin/sh\necho \"$@\" >> " + ran.toUtf8() + "\nexit 1\n");
    QFile(bin.filePath("dbus-launch")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *folder : {"runtime", "home"}) {
        QVERIFY(QDir().mkdir(bin.filePath(folder)));
        QFile(bin.filePath(folder)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    test::ProgramUnderTest program;
    const QStringList homes{bin.filePath("home"), program.home.path()};

    // Named as dbus-launch names it: the user, and the machine's id as the bus library reads it.
    QByteArray machine = test::readFile("/var/lib/dbus/machine-id").trimmed();
    if (machine.isEmpty())
        machine = test::readFile("/etc/machine-id").trimmed();
    const passwd *user = ::getpwuid(::getuid());
    QVERIFY(user && !machine.isEmpty());
    const QByteArray selection = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user->pw_name) + "_" + machine;
    const auto busFiles = [&] {
        QStringList files;
        for (const QString &home : homes)
            for (const QFileInfo &file : QDir(home + "/.dbus/session-bus").entryInfoList(QDir::Files))
                files << file.filePath();
        return files;
    };
    const auto launched = [&] {
        QStringList seen;
        if (QFile::exists(ran))
            seen << "dbus-launch " + QString::fromUtf8(test::readFile(ran)).trimmed();
        if (m_probe.selectionOwned(selection.constData()))
            seen << "the display's " + QString::fromLatin1(selection) + " is owned";
        for (const QString &file : busFiles())
            seen << "a bus's file " + file;
        return seen.join("; ");
    };
    // A bus launched all the same goes with the test, not with the display.
    const auto stopLaunched = qScopeGuard([&] {
        for (const QString &file : busFiles()) {
            const QRegularExpressionMatch pid = QRegularExpression("DBUS_SESSION_BUS_PID=(\\d+)")
                                                    .match(QString::fromUtf8(test::readFile(file)));
            if (pid.hasMatch())
                ::kill(pid_t(pid.captured(1).toInt()), SIGTERM);
        }
    });
    QVERIFY2(launched().isEmpty(), qPrintable("before the program: " + launched()));
    const auto withoutBus = [&](QProcessEnvironment &env) {
        m_installed.environ(env);
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("PATH", bin.path() + ":" + env.value("PATH"));
    };

    QProcess status;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    withoutBus(env);
    env.insert("XDG_RUNTIME_DIR", bin.filePath("runtime"));
    env.insert("HOME", bin.filePath("home"));
    status.setProcessEnvironment(env);
    status.start(qEnvironmentVariable("VANTREL_BINARY"), {"--status"});
    QVERIFY(status.waitForFinished(30000));
    QCOMPARE(status.exitCode(), 0);
    QVERIFY2(launched().isEmpty(), qPrintable("--status: " + launched()));

    withoutBus(program.env);
    program.start(settings(), "red.png\t1\n", {{"red.png", square(200, kRed)}}, "#PauseKey Ctrl+Alt+P\n");
    m_program = &program;
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowNamed("Vantrel"), 20000);
    QVERIFY(nextFlash());
    QVERIFY2(launched().isEmpty(), qPrintable("a run: " + launched()));
}

// A screen saver already active when the program starts holds flashes back; killed while active it
// no longer does, within two flashes. Back and active, it holds them back again; inactive without a
// word on the bus, it no longer does.
void QuietTest::screenSaverThatDiesLetsFlashesBack()
{
    QTemporaryDir dir;
    ServiceProcess saver;
    const QStringList cinnamon{"/org/cinnamon/ScreenSaver", "org.cinnamon.ScreenSaver", "GetActive",
                               "org.cinnamon.ScreenSaver"};
    QVERIFY(saver.start(m_installed.session.address(), dir.filePath("active"), cinnamon, true));
    test::ProgramUnderTest program;
    startOnInstalledOnly(program);
    auto flashes = m_probe.watchFor(kX, kY, kRed, 10, 2 * kPeriodMs + 3000,
                                    [&] { return program.skips("screen saver") > 0; });
    QVERIFY2(program.skips("screen saver") > 0, qPrintable("not held back at the start" + logTail(program)));
    QVERIFY2(flashes.isEmpty(), qPrintable(QString("%1 pictures seen").arg(flashes.size())));

    saver.kill();
    const int skipsAtKill = program.skips("screen saver");
    QVERIFY2(nextFlash(), qPrintable("flashing did not come back after the kill" + logTail(program)));
    // A flash whose answer was on its way at the kill may still have been held back; no more.
    QVERIFY2(program.skips("screen saver") <= skipsAtKill + 1, qPrintable(logTail(program)));

    Situation restarted{
        "the screen saver started again, active", "screen saver",
        [&] { return saver.start(m_installed.session.address(), dir.filePath("active"), cinnamon, true); },
        [&] { saver.say(false); }};
    holdsBack(program, restarted, true);
    QCOMPARE(m_installed.started(), QStringList());
}

// Inhibitors whose holders never say on the bus that they changed (Xfce's power manager never sends
// HasInhibitChanged), asked with the other questions before each flash: each held holds flashes back;
// let go, or its holder killed while held, it no longer does.
void QuietTest::inhibitorsThatNeverSignalAreAsked()
{
    QTemporaryDir dir;
    ServiceProcess xfce, mate;
    // Xfce's power manager owns both names.
    QVERIFY(xfce.start(m_installed.session.address(), dir.filePath("xfce"),
                       {"/org/freedesktop/PowerManagement/Inhibit", "org.freedesktop.PowerManagement.Inhibit",
                        "HasInhibit", "org.freedesktop.PowerManagement",
                        "org.freedesktop.PowerManagement.Inhibit"},
                       false));
    QVERIFY(mate.start(
        m_installed.session.address(), dir.filePath("mate"),
        {"/org/mate/SessionManager", "org.mate.SessionManager", "IsInhibited", "org.mate.SessionManager"},
        false));
    test::ProgramUnderTest program;
    startOnInstalledOnly(program);
    const QList<Situation> situations{
        {"Xfce's power manager's inhibitor", "kept awake", [&] { return xfce.say(true), true; },
         [&] { xfce.say(false); }},
        {"MATE's session inhibitor", "kept awake", [&] { return mate.say(true), true; },
         [&] { mate.say(false); }},
        {"an inhibitor whose holder is killed", "kept awake", [&] { return xfce.say(true), true; },
         [&] { xfce.kill(); }},
    };
    holdsBackEach(program, situations);
    QCOMPARE(m_installed.started(), QStringList());
}

// A full-screen program, marked so or only the monitor's size; a maximised one is no full screen.
void QuietTest::fullScreenHoldsFlashesBack()
{
    test::ProgramUnderTest program;
    startProgram(program);

    QList<Situation> situations;
    situations.append({"a full-screen xterm", "full screen",
                       [this] {
                           m_xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "quietxterm"});
                           return m_xterm.waitForStarted() && waitForColour(QColor(0, 255, 0), 10000);
                       },
                       [this] {
                           run("wmctrl", {"-r", "quietxterm", "-b", "remove,fullscreen"});
                       }});
    // An older game's window: the monitor's size, no frame, never marked full screen.
    unsigned long game = 0;
    situations.append({"an undecorated window the monitor's size", "full screen",
                       [&] {
                           game = m_probe.makeWindow(
                               0, 0, 1024, 768, {false, false, true, true, QColor(0, 0, 255), "oldgame"});
                           return waitForColour(QColor(0, 0, 255), 10000);
                       },
                       [&] { m_probe.destroyWindow(game); }});
    holdsBackEach(program, situations);
    if (QTest::currentTestFailed())
        return;

    // Maximised is no full screen.
    run("wmctrl", {"-r", "quietxterm", "-b", "add,maximized_vert,maximized_horz"});
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    QCOMPARE(flashesWithin(2 * kPeriodMs + 2000, 1), 1);
    m_xterm.kill();
    m_xterm.waitForFinished();
}

// The control panel's own menu held open takes the keyboard, as a locker that draws nothing does; with
// an invisible window of another program above every window (as such a locker and some desktops keep)
// it is still no lock: the flashes go on while it is open. Closed, the menu's window stays with us,
// hidden, and must not excuse the locker that takes the keyboard next.
void QuietTest::ownMenuIsNoLock()
{
    test::ProgramUnderTest program;
    startProgram(program);
    const unsigned long invisible =
        m_probe.makeWindow(0, 0, 1024, 768, {true, true, false, false, Qt::black, "input catcher"});
    const auto cleanUp = qScopeGuard([&] {
        run("xdotool", {"key", "Escape"});
        m_probe.destroyWindow(invisible);
    });
    QVERIFY(nextFlash());
    QTRY_VERIFY_WITH_TIMEOUT(!run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel$"}).isEmpty(),
                             10000);
    const QString panel =
        run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel$"}).section('\n', 0, 0);
    run("xdotool", {"windowactivate", "--sync", panel});
    QTRY_COMPARE_WITH_TIMEOUT(m_probe.activeWindowTitle(), QStringLiteral("Vantrel"), 10000);
    QVERIFY(!m_probe.keyboardGrabbed());
    run("xdotool", {"key", "alt+f"});
    // The menu is open once the keyboard is held.
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.keyboardGrabbed(), 10000);

    // Two flashes due while it stays open: both shown, none held back as locked.
    const int shown = int(program.flashLog().size());
    const int lockedBefore = program.skips("locked");
    QTRY_VERIFY_WITH_TIMEOUT(program.flashLog().size() >= shown + 2 || program.skips("locked") > lockedBefore,
                             int(3 * kPeriodMs + 3000));
    QVERIFY2(program.skips("locked") == lockedBefore, qPrintable(logTail(program)));
    QVERIFY2(program.flashLog().size() >= shown + 2, qPrintable(logTail(program)));
    QVERIFY2(m_probe.keyboardGrabbed(), "the menu closed meanwhile");

    run("xdotool", {"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(!m_probe.keyboardGrabbed(), 10000);
    Locker locker;
    holdsBack(program, xtrlock(locker, "xtrlock after the menu closed"));
}

// A lock during a flash takes the picture down; the pause keys, global and the panel's.
void QuietTest::lockAtAFlashAndPauseKeys()
{
    test::ProgramUnderTest program;
    startProgram(program);

    // A lock that comes while a picture is on screen takes it down at once, before its 50 ms are up.
    // On a busy machine the lock may reach the program only after the picture's own end; then the
    // next flash is tried.
    {
        const QString saver = "org.freedesktop.ScreenSaver";
        const auto takenDown = [&program] {
            return program.flashEvents().filter("\ttaken down early").size();
        };
        const int before = takenDown();
        bool tookItDown = false;
        for (int attempt = 0; attempt < 5 && !tookItDown; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return test::closeTo(m_probe.pixel(kX, kY), kRed, 2); },
                                    int(2 * kPeriodMs + 2000)));
            const double on = m_probe.nowMs();
            m_desktop.setSaver(saver, true);
            while (test::closeTo(m_probe.pixel(kX, kY), kRed, 2) && m_probe.nowMs() - on < 1000) {
            }
            qInfo("a 50 ms picture stayed %.1f ms once the screen saver started", m_probe.nowMs() - on);
            // The program says so once it has handled the lock, if the picture was still up then.
            tookItDown = QTest::qWaitFor([&] { return takenDown() > before; }, 3000);
            m_desktop.setSaver(saver, false);
        }
        QVERIFY2(tookItDown, "no lock reached the program while its picture was on screen");
    }

    // The pause key, from anywhere; the control panel's Pause Flashing, with the pause in its title.
    // A pause stops the flash timer, so no flash is even considered: watched for a whole period.
    QVERIFY(nextFlash());
    run("xdotool", {"key", "ctrl+alt+p"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"key", "ctrl+alt+p"});
    QVERIFY(nextFlash());
    // With NumLock (or CapsLock) on, the key is the same key.
    for (const char *lock : {"Num_Lock", "Caps_Lock"}) {
        run("xdotool", {"key", lock});
        run("xdotool", {"key", "ctrl+alt+p"});
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
        run("xdotool", {"key", "ctrl+alt+p"});
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 5000);
        run("xdotool", {"key", lock});
    }
    const QString panel =
        run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel$"}).section('\n', 0, 0);
    QVERIFY(!panel.isEmpty());
    run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 5000);
    QVERIFY(nextFlash());
}

// While flashes are held back nothing of the program is mapped over the desktop, so a compositor
// that lets a full-screen program draw straight to the screen does so while the program runs.
void QuietTest::fullScreenStaysUnredirected()
{
    const QString log = qEnvironmentVariable("PICOM_LOG");
    if (log.isEmpty())
        NOT_ON_THIS_DESKTOP("needs picom (with-desktop.sh --compositor picom)");
    test::ProgramUnderTest program;
    startProgram(program);
    QVERIFY(nextFlash());
    const auto lastWord = [&] {
        const QList<QByteArray> lines = test::readFile(log).split('\n');
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (it->contains("Screen unredirected."))
                return QStringLiteral("unredirected");
            if (it->contains("Screen redirected."))
                return QStringLiteral("redirected");
        }
        return QString();
    };
    QCOMPARE(lastWord(), QStringLiteral("redirected"));
    m_xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "quietxterm"});
    QVERIFY(m_xterm.waitForStarted());
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    const int skips = program.skips("full screen");
    QTRY_VERIFY_WITH_TIMEOUT(program.skips("full screen") > skips, int(2 * kPeriodMs + 3000));
    QTRY_COMPARE_WITH_TIMEOUT(lastWord(), QStringLiteral("unredirected"), 5000);
    // And it stays so over the next flash held back.
    QTRY_VERIFY_WITH_TIMEOUT(program.skips("full screen") > skips + 1, int(2 * kPeriodMs + 3000));
    QCOMPARE(lastWord(), QStringLiteral("unredirected"));
    m_xterm.kill();
    m_xterm.waitForFinished();
    QVERIFY(nextFlash());
}

// A pause lasts until the user resumes it, across a restart; a timed one ends by itself.
void QuietTest::pauseOutlastsARestart()
{
    QString panel;
    const auto findPanel = [&] {
        panel = run("xdotool", {"search", "--onlyvisible", "--name", "^Vantrel( \\(.*\\))?$"})
                    .section('\n', 0, 0);
        return !panel.isEmpty();
    };
    const auto options = [](test::ProgramUnderTest &p) {
        return QString::fromUtf8(test::readFile(p.preferences() + "/vantreloptions.txt"));
    };
    {
        test::ProgramUnderTest program;
        startProgram(program);
        QVERIFY(QTest::qWaitFor(findPanel, 10000));
        run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
        QVERIFY(options(program).contains("#Paused True\n"));
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(10000));

        // Started again, by hand or at login: still paused, and it says so.
        QProcess again;
        again.setProcessEnvironment(program.process.processEnvironment());
        again.start(program.process.program(), {});
        QVERIFY(again.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 20000);
        QCOMPARE(flashesWithin(kQuietMs), 0);
        QVERIFY(QTest::qWaitFor(findPanel, 10000));
        run("xdotool", {"windowactivate", "--sync", panel, "key", "ctrl+shift+p"});
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 5000);
        QVERIFY(nextFlash());
        QVERIFY(options(program).contains("#Paused False\n"));

        // Pause for 30 Minutes, from the File menu: the title says until when.
        run("xdotool", {"windowactivate", "--sync", panel, "key", "alt+f", "m"});
        QTRY_VERIFY_WITH_TIMEOUT(panelTitle().startsWith("Vantrel (paused until "), 5000);
        const QRegularExpressionMatch until = QRegularExpression("#Paused (\\S+)\n").match(options(program));
        QVERIFY(until.hasMatch());
        const qint64 minutes =
            QDateTime::currentDateTime().secsTo(QDateTime::fromString(until.captured(1), Qt::ISODate)) / 60;
        QVERIFY2(minutes >= 28 && minutes <= 30, qPrintable(until.captured(1)));
        again.terminate();
        QVERIFY(again.waitForFinished(10000));
    }
    {
        // A pause whose time is up when the program starts is over; one that ends a moment later ends
        // by itself.
        test::ProgramUnderTest past;
        startProgram(past, "#Paused " +
                               QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate).toUtf8() +
                               "\n");
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 5000);
        QVERIFY(nextFlash());
    }
    {
        test::ProgramUnderTest soon;
        startProgram(soon, "#Paused " +
                               QDateTime::currentDateTimeUtc().addSecs(8).toString(Qt::ISODate).toUtf8() +
                               "\n");
        QTRY_VERIFY_WITH_TIMEOUT(panelTitle().startsWith("Vantrel (paused until "), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) == 1, 15000);
        QVERIFY(nextFlash());
        QVERIFY(options(soon).contains("#Paused False\n"));
    }
}

// With the option off, a full-screen program does not stop the flashes.
void QuietTest::fullScreenOptionOff()
{
    m_xterm.start("xterm", {"-fullscreen", "-bg", "green", "-title", "quietxterm"});
    QVERIFY(m_xterm.waitForStarted());
    test::ProgramUnderTest program;
    startProgram(program, "#PauseOnFullScreen False\n");
    run("wmctrl", {"-a", "quietxterm"});
    QVERIFY(waitForColour(QColor(0, 255, 0), 10000));
    QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-name", "quietxterm", "_NET_WM_STATE"}).contains("FULLSCREEN"),
                             5000);
    QCOMPARE(flashesWithin(2 * kPeriodMs + 2000, 1), 1);
    m_xterm.kill();
    m_xterm.waitForFinished();
}

// Where the desktop has a tray, a click on the program's icon there pauses and resumes.
void QuietTest::trayIconPausesAndResumes()
{
    QProcess tray;
    tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                          "--height", "32", "--transparent", "false"});
    QVERIFY(tray.waitForStarted());
    test::ProgramUnderTest program;
    startProgram(program, "");
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.selectionOwned("_NET_SYSTEM_TRAY_S0"), 10000);

    // The icon is a window of the program's inside the tray's panel: "Vantrel" at W x H + X + Y.
    QString icon;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(icon = run("sh", {"-c", "xwininfo -root -tree | grep -A8 '\"panel\"' | grep '\"Vantrel\"'"}))
             .isEmpty(),
        10000);
    const QRegularExpressionMatch at =
        QRegularExpression(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))").match(icon);
    QVERIFY2(at.hasMatch(), qPrintable(icon));
    const QString x = QString::number(at.captured(3).toInt() + at.captured(1).toInt() / 2);
    const QString y = QString::number(at.captured(4).toInt() + at.captured(2).toInt() / 2);

    QVERIFY(nextFlash());
    run("xdotool", {"mousemove", x, y, "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel (paused)", true) == 1, 5000);
    QCOMPARE(flashesWithin(kQuietMs), 0);
    run("xdotool", {"mousemove", x, y, "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(m_probe.windowsNamed("Vantrel", true) >= 1, 5000);
    QCOMPARE(m_probe.windowsNamed("Vantrel (paused)", true), 0);
    QVERIFY(nextFlash());
    tray.kill();
    tray.waitForFinished();
}

// Where the desktop's status-notifier watcher is installed, the tray icon is made once it runs: the
// program's item is given to a watcher already running when it starts, and to one that starts after
// (the panel started after the program), which the bus was never made to start for the program.
void QuietTest::trayIconWaitsForTheWatcher()
{
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QString path = QStringLiteral("/StatusNotifierWatcher");
    QDBusConnection bus = m_installed.session.bus();
    const qsizetype marks = m_installed.started().size();
    for (const bool first : {true, false}) {
        const QString when = first ? "a watcher running first" : "a watcher starting after";
        FakeTrayWatcher watcher;
        const auto serve = [&] {
            return bus.registerObject(path, &watcher,
                                      QDBusConnection::ExportScriptableSlots |
                                          QDBusConnection::ExportAllProperties) &&
                   bus.registerService(service);
        };
        const auto leave = qScopeGuard([&] {
            bus.unregisterService(service);
            bus.unregisterObject(path);
        });
        if (first)
            QVERIFY2(serve(), qPrintable(when + ": not on the bus"));
        test::ProgramUnderTest program;
        startOnInstalledOnly(program);
        if (!first) {
            // Well past its start, its second question to the bus answered, before the watcher comes.
            QVERIFY(nextFlash());
            // Waited for, not started by the bus for the program.
            QVERIFY2(m_installed.started().mid(marks).isEmpty(),
                     qPrintable(when + ": the bus started " + m_installed.started().mid(marks).join(", ")));
            QVERIFY(watcher.registered.isEmpty());
            QVERIFY2(serve(), qPrintable(when + ": not on the bus"));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!watcher.registered.isEmpty(), qPrintable(when + ": no tray item given"),
                                  20000);
        // Given by the program's own connection to the bus.
        const QDBusReply<uint> pid = bus.interface()->servicePid(watcher.registered.first());
        QVERIFY2(pid.isValid() && qint64(pid.value()) == program.process.processId(),
                 qPrintable(when + ": given " + watcher.registered.join(", ")));
    }
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QuietTest test;
    test.named = test::namedFunctions(test.metaObject(), argc, argv);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quiet.moc"
