#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Platform.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "flash/Window1.h"
#include "library/Maintenance.h"
#include "overlay/MyOverlay.h"
#include "support/RecordingPrompter.h"
#include "support/TestFiles.h"
#include "ui/WordsWindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalSocket>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel;

namespace {

// A user's folders inside a temporary directory that is deleted with this object. Tests declare it
// before the App, so the App is destroyed first and its files are still there until then.
struct Home
{
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // reads dir.
    Paths paths{dir.filePath(".config"), dir.filePath("Documents")};

    QString settingsFile() const { return QDir(paths.preferencesFolder).filePath("vantrel.txt"); }
    QString picture(const QString &name) const { return QDir(paths.picturesFolder()).filePath(name); }
};

// Sees every window shown, and whether it could reach a screen.
struct ShowWatcher : QObject
{
    // Runs before the watched object gets the event. Returning false lets the event go on, so
    // watching does not change what is shown.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *m = qobject_cast<Maintenance *>(o))
                maintenanceShows.append({m->testAttribute(Qt::WA_DontShowOnScreen), m->y()});
        return false;
    }
    // One entry for each show of a Maintenance window: whether it was kept off the screen, and its
    // y position at that moment.
    QList<QPair<bool, int>> maintenanceShows;
};

// Objects given to deleteLater() stay alive until a DeferredDelete event is delivered, and
// processEvents() does not deliver those. Sending them here makes closed windows really go before
// a test goes on.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Has to stand outside the unnamed namespace, since the macro specialises a template of Qt's at
// global scope.
Q_DECLARE_METATYPE(vantrel::PlatformFacts)

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void runtimeFolderIsPrivate();
    void relativeConfigHomeIsIgnored();
    void socketGivesNothingAway();
    void secondStartGetsThroughACrowd();
    void quietConnectionsMakeRoom_data();
    void quietConnectionsMakeRoom();
    void longRequestIsNotAnswered_data();
    void longRequestIsNotAnswered();
    void endsWithConnectionsOpen();
    void homeCacheFolderIsPutRight();
    void settingsFileThatCannotBeReadIsKept_data();
    void settingsFileThatCannotBeReadIsKept();
    void commandLine_data();
    void commandLine();
    void samplesOnlyIntoAFolderWithoutPictures();
    void oneCopyPerDisplay();
    void firstRunWithoutPicturesEnds();
    void wordsNeedNoPictures();
    void startupSyncsSavesAndStartsFlashing();
    void closeRuleAtStartupChecksFirstAndEnds();
    void quitWithoutMaintenanceWritesOnlySettings();
    void quitWithMaintenanceOpenSavesListThenSettings();
    void controlPanelOpens_data();
    void controlPanelOpens();
    void slidersUpdateReadoutsAndTimers();
    void autoMinimizeOnce();
    void sigtermAsksToQuit();
    void x11UnderWayland_data();
    void x11UnderWayland();
};

void StartupTest::firstRunWithoutPicturesEnds()
{
    Home home;
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();

    QVERIFY(QFileInfo(home.paths.picturesFolder()).isDir());
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(prompter.texts().first().startsWith("There are no valid image files"));
    QVERIFY(app.quitting());
    QVERIFY(!app.windows().window1IfOpen());
    QVERIFY(!QFile::exists(home.paths.listFile()));
    QVERIFY(!QFile::exists(home.settingsFile()));
}

// With words to flash, an empty pictures folder is no reason to end: the program starts and has a
// phrase made ready for the first flash. Pictures and words both, it starts too.
void StartupTest::wordsNeedNoPictures()
{
    for (const char *content : {"Words", "Both"}) {
        Home home;
        test::writeFile(QDir(home.paths.preferencesFolder).filePath("vantreloptions.txt"),
                        QByteArray("#FlashContent ") + content + "\n");
        test::writeFile(QDir(home.paths.preferencesFolder).filePath("vantrelwords.txt"),
                        "Breathe\t1\nAway\t0\n");
        test::RecordingPrompter prompter;
        App app(home.paths, prompter);
        app.Event_Open();
        QVERIFY2(prompter.texts().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QVERIFY2(!app.quitting(), content);
        QVERIFY(app.windows().window1IfOpen());
        QCOMPARE(app.phrases().size(), 2);
        MyOverlay *overlay = app.overlay();
        QVERIFY(QTest::qWaitFor([&] { return !overlay->preparing(); }, 20000));
        QVERIFY2(overlay->preparedForNow(), content);
        QCOMPARE(overlay->currentInputs().phrases, QStringList{"Breathe"});
    }

    // A words file that cannot be read is told of and never written over, whatever is edited.
    Home home;
    test::writeFile(QDir(home.paths.preferencesFolder).filePath("vantreloptions.txt"),
                    "#FlashContent Words\n");
    const QString words = QDir(home.paths.preferencesFolder).filePath("vantrelwords.txt");
    QVERIFY(QDir().mkpath(words));
    QVERIFY(QFile::exists(words));
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();
    QVERIFY2(prompter.texts().size() == 1 && prompter.texts().first().contains("could not be read"),
             qPrintable(prompter.texts().join('\n')));
    app.windows().showWords();
    app.windows().wordsIfOpen()->newPhrase()->setText("Kept in memory only");
    app.windows().wordsIfOpen()->addPhrase();
    QCOMPARE(app.phrases().size(), 1);
    // Not even tried: no word of a save that failed.
    QVERIFY2(prompter.texts().size() == 1, qPrintable(prompter.texts().join('\n')));
    QVERIFY(QFileInfo(words).isDir());
    QCOMPARE(app.overlay()->currentInputs().phrases, QStringList{"Kept in memory only"});
}

void StartupTest::startupSyncsSavesAndStartsFlashing()
{
    Home home;
    test::writeFile(home.settingsFile(),
                    "#Window1Position 120,300\n#OnscreenTime 25\n#PeriodBetweenFlashes 20000\n"
                    "#Darkness 128\n#MyMode ListOrder\n#MyAutoMin False\n#FillScreen True\n");
    test::writeFile(home.paths.listFile(), "a.jpg\t1\n*Travel\t2\nb.jpg\t0\n");
    test::writePicture(home.picture("b.jpg"));
    test::writePicture(home.picture("c.gif"));

    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();
    qApp->removeEventFilter(&watcher);
    flushDeletes();

    QVERIFY(prompter.shown.isEmpty());
    QCOMPARE(test::readFile(home.paths.listFile()), QByteArray("*Travel\t2\nb.jpg\t0\nc.gif\t1\n"));
    QCOMPARE(app.flashList().names(), QStringList{"c.gif"});

    // The maintenance window did the work without ever reaching the screen, and is closed.
    QCOMPARE(watcher.maintenanceShows, (QList<QPair<bool, int>>{{true, -1000}}));
    QVERIFY(!app.windows().maintenanceIfOpen());

    Window1 *panel = app.windows().window1IfOpen();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->Images()->model()->rowCount(), 1);
    QCOMPARE(panel->Images()->model()->index(0, 0).data().toString(), QString("c.gif"));
    QCOMPARE(panel->PictureFlashTimer()->mode(), ModeTimer::Mode::Multiple);
    QCOMPARE(panel->PictureFlashTimer()->period(), 20000);
    QCOMPARE(panel->PictureFlashTime()->mode(), ModeTimer::Mode::Off);
    QCOMPARE(panel->PictureFlashTime()->period(), 25);
    QCOMPARE(app.state().ListPosition, -1);
    QCOMPARE(app.state().CurrentDarkness, 128);
    QVERIFY(app.state().ScreenWidth > 0 && app.state().ScreenHeight > 0);
    QVERIFY(!app.quitting());
}

void StartupTest::closeRuleAtStartupChecksFirstAndEnds()
{
    Home home;
    // The only checked picture has lost its file.
    test::writeFile(home.paths.listFile(), "*People\t2\na.jpg\t0\nb.jpg\t1\nc.jpg\t0\n");
    test::writePicture(home.picture("a.jpg"));
    test::writePicture(home.picture("c.jpg"));

    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();

    QCOMPARE(prompter.texts(),
             QStringList{
                 "You must have at least one checked image.  I will check the first image in the list! and "
                 "then close app.  You may then relaunch app to continue!"});
    // Not tied to the off-screen maintenance window, which would put it at the screen's top edge.
    QVERIFY(!prompter.shown.first().parent);
    QCOMPARE(test::readFile(home.paths.listFile()), QByteArray("*People\t2\na.jpg\t1\nc.jpg\t0\n"));
    QVERIFY(QFile::exists(home.settingsFile()));
    QVERIFY(app.quitting());
    QVERIFY(!app.windows().window1IfOpen()->isVisible());
    QCOMPARE(app.windows().window1IfOpen()->PictureFlashTimer()->mode(), ModeTimer::Mode::Off);
}

void StartupTest::quitWithoutMaintenanceWritesOnlySettings()
{
    Home home;
    test::writePicture(home.picture("a.png"));
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();
    QCOMPARE(test::readFile(home.paths.listFile()), QByteArray("a.png\t1\n"));

    // Anything on disk now stays: only the settings are written at quit.
    test::writeFile(home.paths.listFile(), "marker\t1\n");
    Window1 *panel = app.windows().window1IfOpen();
    panel->AutoMin()->setChecked(true);
    panel->Slider3()->setValue(128);
    panel->ListOrderButton()->click();
    panel->move(200, 150);
    QCoreApplication::processEvents();
    const QPoint at = panel->contentPosition();
    panel->close();

    QVERIFY(app.quitting());
    QCOMPARE(test::readFile(home.paths.listFile()), QByteArray("marker\t1\n"));
    QCOMPARE(test::readFile(home.settingsFile()),
             QStringLiteral(
                 "#Window1Position %1,%2\n#OnscreenTime 50\n#PeriodBetweenFlashes 10000\n#Darkness 128\n"
                 "#MyMode ListOrder\n#MyAutoMin True\n#FillScreen False\n")
                 .arg(at.y())
                 .arg(at.x())
                 .toUtf8());
}

void StartupTest::quitWithMaintenanceOpenSavesListThenSettings()
{
    Home home;
    test::writePicture(home.picture("a.png"));
    test::writePicture(home.picture("b.png"));
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();
    flushDeletes();

    Maintenance *window = app.windows().ensureMaintenance();
    QCOMPARE(window->library().rows().size(), 2);
    window->library().wordwell().setData(window->library().wordwell().index(0, 0), Qt::Unchecked,
                                         Qt::CheckStateRole);
    QCOMPARE(window->CheckedImages()->text(), QString("1"));

    QFile::remove(home.settingsFile());
    app.windows().window1IfOpen()->close();

    QCOMPARE(test::readFile(home.paths.listFile()), QByteArray("a.png\t0\nb.png\t1\n"));
    QCOMPARE(app.flashList().names(), QStringList{"b.png"});
    QVERIFY(QFile::exists(home.settingsFile()));
    QVERIFY(QFileInfo(home.paths.listFile()).lastModified() <= QFileInfo(home.settingsFile()).lastModified());
    QVERIFY(prompter.shown.isEmpty());
}

// What the control panel must show for a given settings file: its position, the slider values, the
// texts beside them, and the buttons.
struct Panel
{
    int top, left, slider1, slider2, slider3;
    QString time, time1, percent;
    bool random, autoMin, fill;
};
Q_DECLARE_METATYPE(Panel)

void StartupTest::controlPanelOpens_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<Panel>("panel");

    // Valid values for the seven settings. A row adds its own lines after them, and since a later
    // line wins, only those values change.
    const QByteArray base =
        "#Window1Position 100,100\n#OnscreenTime 25\n#PeriodBetweenFlashes 20000\n#Darkness 255\n"
        "#MyMode Random\n#MyAutoMin False\n#FillScreen False\n";
    const Panel basePanel{100, 100, 25, 20000, 255, "25 ms", "20 sec", "100 %", true, false, false};
    const auto with = [&](const char *line, auto change) {
        Panel p = basePanel;
        change(p);
        return std::pair{base + line + "\n", p};
    };
    const auto row = [](const char *name, const std::pair<QByteArray, Panel> &r) {
        QTest::newRow(name) << true << r.first << r.second;
    };

    // The default OnscreenTime of 5000 is beyond the slider, so it shows 50.
    QTest::newRow("first launch") << false << QByteArray()
                                  << Panel{70,       10,      50,   10000, 255,  "50 ms",
                                           "10 sec", "100 %", true, false, false};
    // The launch zeros are raised to what the panel allows: position 0,0 to 70,10, on-screen time
    // to 1 and the period to 5000. The empty mode counts as list order.
    QTest::newRow("empty file") << true << QByteArray()
                                << Panel{70, 10, 1, 5000, 0, "1 ms", "5 sec", "0 %", false, false, false};
    // Whole seconds, cut and not rounded: 5999 / 1000 gives 5.
    row("period 5999 shows 5 sec", with("#PeriodBetweenFlashes 5999", [](Panel &p) {
            p.slider2 = 5999;
            p.time1 = "5 sec";
        }));
    // 128 * 100 / 255 is 50.2, cut to 50.
    row("darkness 128 is 50 %", with("#Darkness 128", [](Panel &p) {
            p.slider3 = 128;
            p.percent = "50 %";
        }));
    // 254 * 100 / 255 is 99.6, also cut, so 100 % appears only at the full 255.
    row("darkness 254 is 99 %", with("#Darkness 254", [](Panel &p) {
            p.slider3 = 254;
            p.percent = "99 %";
        }));
    // Darkness 300 is held to 255. The base panel expects that already, so this row does not set
    // it.
    row("values held in range",
        with("#OnscreenTime 0\n#PeriodBetweenFlashes 90000\n#Darkness 300", [](Panel &p) {
            p.slider1 = 1;
            p.time = "1 ms";
            p.slider2 = 60000;
            p.time1 = "60 sec";
        }));
    // Loading keeps the mode as written, so it is the panel that has to ignore its case.
    row("random in lower case", with("#MyMode random", [](Panel &) {}));
    row("any other mode is list order", with("#MyMode Shuffle", [](Panel &p) { p.random = false; }));
    // Each number is raised to its own minimum: 20 becomes 70 and -300 becomes 10.
    row("pulled back to top 70, left 10", with("#Window1Position 20,-300", [](Panel &p) {
            p.top = 70;
            p.left = 10;
        }));
    // Only the top and left edges have a limit; large values are left as they are.
    row("far right and bottom stays", with("#Window1Position 5000,6000", [](Panel &p) {
            p.top = 5000;
            p.left = 6000;
        }));
    row("auto minimise and fill screen", with("#MyAutoMin true\n#FillScreen TRUE", [](Panel &p) {
            p.autoMin = true;
            p.fill = true;
        }));
}

void StartupTest::controlPanelOpens()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, settings);
    QFETCH(Panel, panel);

    Home home;
    if (fileExists)
        test::writeFile(home.settingsFile(), settings);
    // Window1 is built without an App. It writes its values into this state, so the state and the
    // list are declared first and outlive it.
    AppState state;
    Settings::LoadSettings(home.paths.preferencesFolder, state);
    FlashList flash;
    Window1 w(state, flash);

    QCOMPARE(w.windowTitle(), QString("Vantrel"));
    QCOMPARE(w.centralWidget()->size(), QSize(345, 332));
    // QPoint takes x first, so left comes before top, the reverse of the settings file.
    QCOMPARE(w.contentPosition(), QPoint(panel.left, panel.top));
    QCOMPARE(w.Slider1()->value(), panel.slider1);
    QCOMPARE(w.Slider2()->value(), panel.slider2);
    QCOMPARE(w.Slider3()->value(), panel.slider3);
    QCOMPARE(w.Time()->text(), panel.time);
    QCOMPARE(w.Time1()->text(), panel.time1);
    QCOMPARE(w.DarkPercent()->text(), panel.percent);
    QCOMPARE(w.RandomButton()->isChecked(), panel.random);
    QCOMPARE(w.ListOrderButton()->isChecked(), !panel.random);
    QCOMPARE(w.AutoMin()->isChecked(), panel.autoMin);
    // With auto minimise on, the timer is armed as soon as the window is built, and for one shot
    // only.
    QCOMPARE(w.MinimizeTimer()->mode(), panel.autoMin ? ModeTimer::Mode::Single : ModeTimer::Mode::Off);
    QCOMPARE(w.MyFillScreen()->isChecked(), panel.fill);

    // The timers and the shared values follow the held slider values.
    QCOMPARE(w.PictureFlashTime()->period(), panel.slider1);
    QCOMPARE(w.PictureFlashTimer()->period(), panel.slider2);
    // Building the panel does not start the flashing.
    QCOMPARE(w.PictureFlashTimer()->mode(), ModeTimer::Mode::Off);
    QCOMPARE(state.CurrentDarkness, panel.slider3);
    // The mask is the reverse of the darkness: 128 gives 127, and full darkness gives 0.
    QCOMPARE(state.MaskLevel, 255.0 - panel.slider3);
    QCOMPARE(state.OnscreenTime, panel.slider1);
    QCOMPARE(state.PeriodBetweenFlashes, panel.slider2);
    // What is saved is what the sliders show.
    QCOMPARE(state.Darkness, panel.slider3);
    // The first launch row wrote no file, so its folder may not be there yet.
    QDir().mkpath(home.paths.preferencesFolder);
    Settings::SaveSettings(home.paths.preferencesFolder, state);
    const QByteArray saved = test::readFile(home.settingsFile());
    // The line end in the searched text makes the number match as a whole; without it, 5 would be
    // found in 50.
    QVERIFY2(saved.contains(QStringLiteral("#Darkness %1\n").arg(panel.slider3).toUtf8()), saved.constData());
    QVERIFY2(saved.contains(QStringLiteral("#OnscreenTime %1\n").arg(panel.slider1).toUtf8()),
             saved.constData());
}

void StartupTest::slidersUpdateReadoutsAndTimers()
{
    AppState state;
    Settings::applyDefaults(state);
    FlashList flash;
    Window1 w(state, flash);
    // Set running by hand, to check below that a new period does not stop the timer.
    w.PictureFlashTimer()->setMode(ModeTimer::Mode::Multiple);

    // One page step is 20, so the default 10000 becomes 10020.
    QTest::keyClick(w.Slider2(), Qt::Key_PageUp);
    QCOMPARE(w.Slider2()->value(), 10020);
    // The readout cuts to whole seconds (12345 shows 12, 59999 shows 59), while the state and the
    // timer get the exact value.
    for (int v : {12345, 59999, 60000}) {
        w.Slider2()->setSliderPosition(v);
        QCOMPARE(w.Time1()->text(), QStringLiteral("%1 sec").arg(v / 1000));
        QCOMPARE(state.PeriodBetweenFlashes, v);
        QCOMPARE(w.PictureFlashTimer()->period(), v);
    }
    QCOMPARE(w.PictureFlashTimer()->mode(), ModeTimer::Mode::Multiple);

    w.Slider1()->setSliderPosition(7);
    QCOMPARE(w.Time()->text(), QString("7 ms"));
    QCOMPARE(w.PictureFlashTime()->period(), 7);
    QCOMPARE(state.OnscreenTime, 7);

    w.Slider3()->setSliderPosition(0);
    QCOMPARE(w.DarkPercent()->text(), QString("0 %"));
    QCOMPARE(state.Darkness, 0);
    // No darkness at all gives the highest mask level, 255 - 0.
    QCOMPARE(state.MaskLevel, 255.0);

    w.MyFillScreen()->click();
    QVERIFY(state.FillScreen);
    w.ListOrderButton()->click();
    QCOMPARE(state.MyMode, QString("ListOrder"));
    // The two mode buttons exclude each other, so choosing one clears the other.
    QVERIFY(!w.RandomButton()->isChecked());
    w.RandomButton()->click();
    QCOMPARE(state.MyMode, QString("Random"));
}

void StartupTest::autoMinimizeOnce()
{
    AppState state;
    Settings::applyDefaults(state);
    state.MyAutoMin = "True";
    FlashList flash;
    Window1 w(state, flash);
    w.show();
    QTRY_VERIFY(w.windowState() & Qt::WindowMinimized);
    QCOMPARE(w.MinimizeTimer()->mode(), ModeTimer::Mode::Off);
    w.showNormal();
    // Not minimised again: a countdown as long as the minimising one, started after the window came
    // back, has ended, so one started again by the show would have ended before it (or, waiting for
    // the window to be mapped, would still be running).
    ModeTimer after(w.MinimizeTimer()->period(), nullptr);
    QSignalSpy ended(&after, &ModeTimer::action);
    after.setMode(ModeTimer::Mode::Single);
    QVERIFY(ended.wait(10000));
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));
    QCOMPARE(w.MinimizeTimer()->mode(), ModeTimer::Mode::Off);
}

void StartupTest::sigtermAsksToQuit()
{
    // Must exist before the raise() below: without a handler, SIGTERM would end the test program.
    // The underscore is there because signals is a Qt macro.
    QuitSignals signals_;
    QSignalSpy spy(&signals_, &QuitSignals::quitRequested);
    ::raise(SIGTERM);
    // wait() counts only an emission made after it starts. So the request must come from the event
    // loop, not from inside raise() itself.
    QVERIFY(spy.wait(5000));
    ::raise(SIGINT);
    QVERIFY(spy.wait(5000));
}

// Each row describes a session as plain values and gives the platform to use or the message to end
// with. No real X server or compositor is needed, because choosePlatform() looks only at these
// facts.
void StartupTest::x11UnderWayland_data()
{
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("problem");
    // In order: the platform asked for, DISPLAY, WAYLAND_DISPLAY, whether the X server answers,
    // whether the layer shell is offered, and whether Qt's Wayland plug-in is there.
    const auto facts = [](QByteArray qpa, QByteArray display, QByteArray wayland, bool x11, bool layerShell,
                          bool plugin = true) {
        return PlatformFacts{qpa, display, wayland, x11, layerShell, plugin};
    };
    const QString noDisplay =
        "Vantrel needs a display: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set.";
    const QString noLayerShell =
        "Vantrel cannot show pictures in this Wayland session: it needs XWayland (DISPLAY), or a compositor "
        "that "
        "offers the layer shell (zwlr_layer_shell_v1), and this session has neither.";
    QTest::newRow("X11") << facts("", ":0", "", true, false) << QByteArray("xcb") << QString();
    QTest::newRow("Wayland with XWayland")
        << facts("", ":1", "wayland-1", true, true) << QByteArray("xcb") << QString();
    // A working X server wins even over a request for Wayland.
    QTest::newRow("Wayland asked for, XWayland there")
        << facts("wayland", ":1", "wayland-1", true, true) << QByteArray("xcb") << QString();
    QTest::newRow("Wayland without XWayland, with the layer shell")
        << facts("", "", "wayland-1", false, true) << QByteArray("wayland") << QString();
    QTest::newRow("X11 asked for, no X server, the layer shell there")
        << facts("xcb", "", "wayland-1", false, true) << QByteArray("wayland") << QString();
    // DISPLAY being set is not enough: a server that does not answer counts as absent, and the
    // layer shell is used.
    QTest::newRow("XWayland not answering, the layer shell there")
        << facts("", ":1", "wayland-1", false, true) << QByteArray("wayland") << QString();
    QTest::newRow("GNOME without XWayland")
        << facts("", "", "wayland-0", false, false) << QByteArray() << noLayerShell;
    // The session itself would do, so the message names the plug-in and not the layer shell.
    QTest::newRow("no Qt Wayland plug-in") << facts("", "", "wayland-1", false, true, false) << QByteArray()
                                           << QString("Vantrel needs Qt's Wayland platform plug-in in a "
                                                      "Wayland session without XWayland (on Debian: "
                                                      "the package qt6-wayland).");
    QTest::newRow("X server not answering") << facts("", ":999", "", false, false) << QByteArray()
                                            << QString("Vantrel cannot open the X11 display :999.");
    QTest::newRow("nothing at all") << facts("", "", "", false, false) << QByteArray() << noDisplay;
    QTest::newRow("X11 asked for, nothing at all")
        << facts("xcb", "", "", false, false) << QByteArray() << noDisplay;
    // Both results are empty: no platform is forced and no problem is reported, although there is
    // no display.
    QTest::newRow("another platform asked for by name")
        << facts("offscreen", "", "", false, false) << QByteArray() << QString();
}

void StartupTest::x11UnderWayland()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(QByteArray, platform);
    QFETCH(QString, problem);
    const PlatformChoice choice = choosePlatform(facts);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(choice.problem, problem);
}

void StartupTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Held as an int, so the enum needs no metatype declaration.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("error");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{"vantrel"} << int(A::Run) << "";
    QTest::newRow("--help") << QStringList{"vantrel", "--help"} << int(A::Help) << "";
    QTest::newRow("-h") << QStringList{"vantrel", "-h"} << int(A::Help) << "";
    QTest::newRow("--version") << QStringList{"vantrel", "--version"} << int(A::Version) << "";
    QTest::newRow("-version, one dash") << QStringList{"vantrel", "-version"} << int(A::Version) << "";
    QTest::newRow("--pictures-folder")
        << QStringList{"vantrel", "--pictures-folder"} << int(A::PicturesFolder) << "";
    QTest::newRow("--add-samples") << QStringList{"vantrel", "--add-samples"} << int(A::AddSamples) << "";
    // Help is chosen although it comes second.
    QTest::newRow("help wins") << QStringList{"vantrel", "--add-samples", "--help"} << int(A::Help) << "";
    // The message gives the option's name without its dashes.
    QTest::newRow("unknown") << QStringList{"vantrel", "--fill"} << int(A::Error) << "Unknown option 'fill'.";
    // An unknown option is an error even beside a valid one, so nothing is done on a
    // half-understood command line.
    QTest::newRow("unknown beside a known one")
        << QStringList{"vantrel", "--version", "-x"} << int(A::Error) << "Unknown option 'x'.";
    QTest::newRow("a stray argument")
        << QStringList{"vantrel", "photo.jpg"} << int(A::Error) << "Unexpected argument 'photo.jpg'.";
    QTest::newRow("a value where none is taken")
        << QStringList{"vantrel", "--version=2"} << int(A::Error) << "Unexpected value after '--version'.";
    // Qt's own options are Qt's to read.
    QTest::newRow("-style fusion") << QStringList{"vantrel", "-style", "fusion"} << int(A::Run) << "";
    QTest::newRow("--style=fusion") << QStringList{"vantrel", "--style=fusion"} << int(A::Run) << "";
    QTest::newRow("--style=fusion, then ours")
        << QStringList{"vantrel", "--style=fusion", "--version"} << int(A::Version) << "";
    QTest::newRow("-platform and -reverse")
        << QStringList{"vantrel", "-platform", "xcb", "-reverse"} << int(A::Run) << "";
    QTest::newRow("Qt's and ours") << QStringList{"vantrel", "-reverse", "--version"} << int(A::Version)
                                   << "";
    // -qwindowtitle takes the next argument as its value, so --help is a title here and the
    // program runs.
    QTest::newRow("a Qt option's value is no argument of ours")
        << QStringList{"vantrel", "-qwindowtitle", "--help"} << int(A::Run) << "";
    QTest::newRow("unknown after Qt's")
        << QStringList{"vantrel", "-style", "fusion", "--fill"} << int(A::Error) << "Unknown option 'fill'.";
}

void StartupTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, error);
    // The list includes the program name first, as in argv.
    const CommandLine parsed = CommandLine::parse(arguments);
    QCOMPARE(int(parsed.action), action);
    QCOMPARE(parsed.error, error);
}

void StartupTest::samplesOnlyIntoAFolderWithoutPictures()
{
    QTemporaryDir dir;
    const QString samples = dir.filePath("samples"), pictures = dir.filePath("Documents/QivPictures");
    QDir().mkpath(samples);
    test::writePicture(samples + "/one.png");
    test::writePicture(samples + "/two.jpg");
    test::writeFile(samples + "/README", "not a picture");
    // Installed samples are read-only; the user's copies are not (as root everything is writable:
    // the permission bits are what counts).
    for (const char *name : {"/one.png", "/two.jpg"})
        QVERIFY(
            QFile::setPermissions(samples + name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    bool ok = false;
    QCOMPARE(addSamplePictures(samples, pictures, ok), "Put 2 sample pictures into " + pictures + ".");
    QVERIFY(ok);
    QCOMPARE(QDir(pictures).entryList(QDir::Files), QStringList({"one.png", "two.jpg"}));
    for (const char *name : {"/one.png", "/two.jpg"})
        QVERIFY(QFile::permissions(pictures + name) & QFile::WriteOwner);

    // A folder that holds a picture of the user's own gets nothing.
    QFile::remove(pictures + "/two.jpg");
    test::writeFile(pictures + "/one.png", "mine");
    QCOMPARE(addSamplePictures(samples, pictures, ok),
             pictures + " already holds pictures; no samples were added.");
    QVERIFY(ok);
    QCOMPARE(test::readFile(pictures + "/one.png"), QByteArray("mine"));
    QVERIFY(!QFile::exists(pictures + "/two.jpg"));

    QCOMPARE(addSamplePictures(QString(), pictures, ok),
             QString("No sample pictures were installed with Vantrel."));
    QVERIFY(!ok);

    // Samples that are no pictures leave nothing to report as done.
    const QString noPictures = dir.filePath("no-pictures"), empty = dir.filePath("Empty");
    QDir().mkpath(noPictures);
    test::writeFile(noPictures + "/README", "not a picture");
    ok = true;
    QCOMPARE(addSamplePictures(noPictures, empty, ok), "No sample pictures found in " + noPictures + ".");
    QVERIFY(!ok);
    QVERIFY(QDir(empty).entryList(QDir::Files).isEmpty());
}

void StartupTest::oneCopyPerDisplay()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), SingleInstance::displayKey(":0"));
    // The lock lasts as long as this object, so first has to stay alive while the others try.
    QVERIFY(first.claim());
    QVERIFY(QFile::exists(first.socketPath()));
    // Another display has a lock of its own; the same display's is taken.
    SingleInstance other(dir.path(), SingleInstance::displayKey(":1"));
    QVERIFY(other.claim());
    // The lock also holds against a second claim from the same process, which is what lets one
    // test play both copies.
    SingleInstance second(dir.path(), SingleInstance::displayKey(":0"));
    QVERIFY(!second.claim());
    // No file name is made of a display name's odd characters.
    QCOMPARE(SingleInstance::displayKey("host/../x:10.0"), QString("host_.._x_10.0"));
    QCOMPARE(SingleInstance::displayKey(""), QString("none"));
    // A folder that takes no lock does not keep the program from starting.
    SingleInstance nowhere("/proc/vantrel-no-such-folder", SingleInstance::displayKey(":0"));
    // Has to come before the call that warns. The test also fails if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot make .*"));
    QVERIFY(nowhere.claim());
}

// A home folder of its own for the tests of where the lock goes, without XDG_CACHE_HOME; the
// environment is put back as it was afterwards.
struct FolderHome
{
    QTemporaryDir home;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), homeFolder = qgetenv("HOME"),
                     cache = qgetenv("XDG_CACHE_HOME");
    FolderHome()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CACHE_HOME");
    }
    ~FolderHome()
    {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("HOME", homeFolder);
        qputenv("XDG_CACHE_HOME", cache);
    }
};

// Without XDG_RUNTIME_DIR (or with one not ours) the lock and the socket go to a folder only this user
// can use, never to a name in /tmp another user may have taken first; one whose owner is someone else
// is never taken.
void StartupTest::runtimeFolderIsPrivate()
{
    const FolderHome folders;
    const QTemporaryDir &home = folders.home;
    const QString ours = home.filePath(".cache/vantrel");
    const auto privateMode = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
    };
    const auto modeOf = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };

    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(SingleInstance::standardFolder(), ours);
    QVERIFY(privateMode(ours));

    // A runtime folder of ours that is open to others is left as it is and not used; a relative one is
    // no folder.
    QVERIFY(QDir().mkpath(home.filePath("run")));
    QVERIFY(QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                            QFileDevice::ExeOther));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("run")));
    QCOMPARE(SingleInstance::standardFolder(), ours);
    QCOMPARE(modeOf(home.filePath("run")), 0705);
    QCOMPARE(::chmod(QFile::encodeName(home.filePath("run")).constData(), 0700), 0);
    QCOMPARE(SingleInstance::standardFolder(), home.filePath("run"));
    qputenv("XDG_RUNTIME_DIR", "run");
    QCOMPARE(SingleInstance::standardFolder(), ours);

    // A cache folder where "vantrel" is there already but not private is not changed either: the
    // one in the home folder is used instead.
    const QString sharedCache = home.filePath("shared-cache");
    QVERIFY(QDir().mkpath(sharedCache + "/vantrel"));
    QCOMPARE(::chmod(QFile::encodeName(sharedCache + "/vantrel").constData(), 0755), 0);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(sharedCache));
    QCOMPARE(SingleInstance::standardFolder(), ours);
    QCOMPARE(modeOf(sharedCache + "/vantrel"), 0755);
    // Its own "vantrel" is made where there is none yet.
    const QString ownCache = home.filePath("own-cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(ownCache));
    QCOMPARE(SingleInstance::standardFolder(), ownCache + "/vantrel");
    QVERIFY(privateMode(ownCache + "/vantrel"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(sharedCache));
    qputenv("XDG_RUNTIME_DIR", "run");

    // A link in its place, which someone could point anywhere, is not taken.
    QVERIFY(QFile::link(home.filePath("run"), home.filePath("linked")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("linked")));
    QCOMPARE(SingleInstance::standardFolder(), ours);

    if (::getuid() != 0)
        return;
    // Another user's folder, as one made first in a shared place would be.
    const QString theirs = home.filePath("theirs");
    QVERIFY(QDir().mkdir(theirs));
    QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs));
    QCOMPARE(SingleInstance::standardFolder(), ours);
    // A shared cache folder in which another user made "vantrel" first.
    const QString theirCache = home.filePath("their-cache");
    QVERIFY(QDir().mkpath(theirCache + "/vantrel"));
    QCOMPARE(::chown(QFile::encodeName(theirCache + "/vantrel").constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(theirCache + "/vantrel").constData(), 0700), 0);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(theirCache));
    QCOMPARE(SingleInstance::standardFolder(), ours);
}

// The last place, the program's own folder in the home folder's cache, is always had: found open to
// others (made under an older umask), it is made private rather than left with no lock at all, which
// would let a second copy run beside the first.
void StartupTest::homeCacheFolderIsPutRight()
{
    const FolderHome folders;
    const QTemporaryDir &home = folders.home;
    qunsetenv("XDG_RUNTIME_DIR");
    const QString ours = home.filePath(".cache/vantrel");
    QVERIFY(QDir().mkpath(ours));
    for (const char *cache : {"", "/.cache"}) {
        QCOMPARE(::chmod(QFile::encodeName(ours).constData(), 0755), 0);
        if (*cache)
            qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + cache));
        else
            qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(SingleInstance::standardFolder(), ours);
        QCOMPARE(QFileInfo(ours).permissions() & 0x0077, QFileDevice::Permissions());
    }
    // A link there is still no folder of ours.
    QVERIFY(QDir(ours).removeRecursively());
    QVERIFY(QDir().mkpath(home.filePath("elsewhere")));
    QVERIFY(QFile::link(home.filePath("elsewhere"), ours));
    QCOMPARE(SingleInstance::standardFolder(), QString());
}

// Connections that say nothing are dropped after a moment, and only a few are kept at a time: a real
// second start still gets its answer. One that another user answers is not believed.
void StartupTest::socketGivesNothingAway()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), SingleInstance::displayKey(":5"));
    QVERIFY(first.claim());
    // Counts the requests to show; the silent connections must not add to it.
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    // Sockets cannot be copied, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first.socketPath());
    }
    // The server lives in this same thread and can drop connections only while the event loop
    // runs, which this macro sees to between its tries.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(idle.begin(), idle.end(),
                    [](const auto &s) { return s->state() == QLocalSocket::UnconnectedState; }),
        10000);
    QLocalSocket asking;
    asking.connectToServer(first.socketPath());
    QVERIFY(asking.waitForConnected(5000));
    asking.write("show\n");
    // Lets the event loop run so the server can answer, and now and then gives the socket 10 ms to
    // read. A plain blocking wait would hold up the server it waits for.
    QTRY_VERIFY_WITH_TIMEOUT(asking.canReadLine() || (asking.waitForReadyRead(10), asking.canReadLine()),
                             5000);
    QCOMPARE(asking.readLine(), QByteArray("shown\n"));
    QCOMPARE(shows.size(), 1);

    if (::getuid() != 0)
        QSKIP("answering as another user needs root");
    // Another user answers "shown" on the socket where ours would be.
    QTemporaryDir shared;
    // These are Qt's own flags in hexadecimal, not an octal mode: read, write and enter for
    // everyone. A temporary folder is private by default, and the other user has to create a
    // socket in it.
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    // Does not claim anything. It supplies the socket path and later asks there, as a second start
    // would.
    SingleInstance victim(shared.path(), SingleInstance::displayKey(":6"));
    QProcess fake;
    // setpriv gives up root's user, group and extra groups before the script starts, so the socket
    // belongs to the other user. The script answers each connection with the right words.
    fake.start(
        "setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
         "import socket,sys\n"
         "s=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\ns.listen(4)\nprint('ready',flush=True)\n"
         "while True:\n c,_=s.accept()\n c.recv(16)\n c.sendall(b'shown\\n')\n c.close()\n",
         victim.socketPath()});
    QVERIFY(fake.waitForStarted());
    // The script prints "ready" only after listen(), so the question below cannot come too early.
    QVERIFY(fake.waitForReadyRead(10000));
    // The answer itself is correct, so it must be refused for who gives it. Believing it would
    // make a real start give way to a program that is not ours.
    QVERIFY(!victim.askFirstToShow(1000));
    // The script loops without end and has to be stopped.
    fake.kill();
    fake.waitForFinished();
}

// The program may end while connections are still open (a second start at the moment of quitting):
// the running copy's end closes them without touching what it has already let go.
void StartupTest::endsWithConnectionsOpen()
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QLocalSocket>> open;
    {
        SingleInstance first(dir.path(), SingleInstance::displayKey(":8"));
        QVERIFY(first.claim());
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<QLocalSocket>());
            open.back()->connectToServer(first.socketPath());
            QVERIFY(open.back()->waitForConnected(5000));
        }
        open.back()->write("sh");
        open.back()->flush();
        // Answered after them, so they were taken by the running copy, not merely queued.
        QLocalSocket asking;
        asking.connectToServer(first.socketPath());
        QVERIFY(asking.waitForConnected(5000));
        asking.write("show\n");
        QTRY_VERIFY_WITH_TIMEOUT(asking.canReadLine() || (asking.waitForReadyRead(10), asking.canReadLine()),
                                 5000);
        QCOMPARE(asking.readLine(), QByteArray("shown\n"));
        for (const auto &s : open)
            QCOMPARE(s->state(), QLocalSocket::ConnectedState);
    }
    for (const auto &s : open)
        QTRY_COMPARE_WITH_TIMEOUT(s->state(), QLocalSocket::UnconnectedState, 5000);
}

// A thousand connections of the same user that say nothing, or never finish saying it, keep no second
// start out and use up nothing: the running copy keeps at most 8 of them open at a time, closing the
// oldest to make room, and never one that has asked, which is answered. A later start is answered while
// they are still open, and the running copy closes every one of them soon after.
void StartupTest::secondStartGetsThroughACrowd()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path(), SingleInstance::displayKey(":7"));
    QVERIFY(first.claim());
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QProcess crowd;
    crowd.start(
        "/usr/bin/python3",
        {"-c",
         "import resource,selectors,socket,sys\n"
         "soft,hard=resource.getrlimit(resource.RLIMIT_NOFILE)\n"
         "resource.setrlimit(resource.RLIMIT_NOFILE,(hard,hard))\n"
         "def connect(say):\n"
         " s=socket.socket(socket.AF_UNIX)\n s.connect(sys.argv[1])\n s.sendall(say)\n return s\n"
         // A connection closed before the running copy read what came on it is reset, not ended.
         "def read(s):\n"
         " try: return s.recv(64)\n"
         " except ConnectionResetError: return b''\n"
         "def answer(s):\n"
         " got=b''\n"
         " while not got.endswith(b'\\n'):\n"
         "  part=read(s)\n"
         "  if not part: break\n"
         "  got+=part\n"
         " return got\n"
         "n=int(sys.argv[2])\nsel=selectors.DefaultSelector()\nquiet=0\nasking=[]\n"
         "for i in range(n):\n"
         // A few ask in the middle of the crowd, before the next one comes; some begin to ask and never
         // finish.
         " if i%100==50: asking.append(connect(b'show\\n'))\n"
         " else:\n  sel.register(connect(b'sh' if i%100==0 else b''),selectors.EVENT_READ)\n  quiet+=1\n"
         // Answered only once the running copy has taken every connection before it: by then it has
         // closed all but the few it keeps, most long before their quiet time is up.
         "last=answer(connect(b'show\\n'))==b'shown\\n'\n"
         "closed=0\n"
         "def close(key):\n"
         " global closed\n"
         " if read(key.fileobj)==b'':\n  sel.unregister(key.fileobj)\n  key.fileobj.close()\n  closed+=1\n"
         "for key,_ in sel.select(0): close(key)\n"
         "answered=sum(answer(s)==b'shown\\n' for s in asking)+last\n"
         "print('open',n,'kept',quiet-closed,'answered',answered,'of',len(asking)+1,flush=True)\n"
         "while closed<quiet:\n"
         " for key,_ in sel.select(): close(key)\n"
         "print('closed',closed,flush=True)\n",
         first.socketPath(), "1000"});
    QVERIFY(crowd.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(crowd.canReadLine() || crowd.state() == QProcess::NotRunning, 30000);
    const QByteArray opened = crowd.readLine();
    const QList<QByteArray> said = opened.simplified().split(' ');
    QVERIFY2(said.size() == 8 && said[0] == "open" && said[1] == "1000" && said[2] == "kept",
             opened.constData());
    QVERIFY2(said[3].toInt() <= 8, opened.constData());
    QCOMPARE(said.mid(4).join(' '), QByteArray("answered 11 of 11"));
    QCOMPARE(shows.size(), 11);

    // A later start asks from its own thread, as another process would, while the crowd is there.
    std::future<bool> answered = std::async(std::launch::async, [&dir] {
        SingleInstance second(dir.path(), SingleInstance::displayKey(":7"));
        return second.askFirstToShow(10000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    QVERIFY(answered.get());
    QCOMPARE(shows.size(), 12);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.canReadLine() || crowd.state() == QProcess::NotRunning, 30000);
    QCOMPARE(crowd.readLine(), QByteArray("closed 990\n"));
    QTRY_COMPARE(crowd.state(), QProcess::NotRunning);
    QCOMPARE(crowd.exitCode(), 0);
}

namespace {

// Whether the running copy has closed its end: seen at once, even before this end's own events come.
bool closedByServer(QLocalSocket &socket)
{
    char c;
    return socket.state() != QLocalSocket::ConnectedState ||
           ::recv(int(socket.socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace

void StartupTest::quietConnectionsMakeRoom_data()
{
    QTest::addColumn<int>("quiet");
    QTest::addColumn<int>("closed");
    QTest::newRow("7 quiet: the ask is the 8th, none closed") << 7 << 0;
    QTest::newRow("8 quiet: the ask closes the oldest") << 8 << 1;
    QTest::newRow("12 quiet: only the 7 newest are left beside the ask") << 12 << 5;
}

// At most 8 connections are kept open at a time, the newest counted: with that many quiet ones there,
// the next closes the oldest, and below it none is closed.
void StartupTest::quietConnectionsMakeRoom()
{
    QFETCH(int, quiet);
    QFETCH(int, closed);
    // A round in which this machine stalled for nearly as long as a quiet connection is kept (2 s, on a
    // coarse timer that may end 5 % early) tells nothing: they may have timed out. It is tried again.
    constexpr qint64 kQuietTimeMs = 1800;
    for (int round = 0;; ++round) {
        QVERIFY2(round < 20, "every round outlasted a quiet connection's time");
        QTemporaryDir dir;
        SingleInstance first(dir.path(), SingleInstance::displayKey(":9"));
        QVERIFY(first.claim());
        QElapsedTimer since;
        since.start();
        std::vector<std::unique_ptr<QLocalSocket>> open;
        for (int i = 0; i < quiet; ++i) {
            open.push_back(std::make_unique<QLocalSocket>());
            open.back()->connectToServer(first.socketPath());
            QVERIFY(open.back()->waitForConnected(5000));
        }
        // Answered after all of them were taken, in the order they came.
        QLocalSocket asking;
        asking.connectToServer(first.socketPath());
        QVERIFY(asking.waitForConnected(5000));
        asking.write("show\n");
        asking.flush();
        QTRY_VERIFY_WITH_TIMEOUT(asking.canReadLine(), 20000);
        QCOMPARE(asking.readLine(), QByteArray("shown\n"));
        QList<int> gone;
        for (int i = 0; i < quiet; ++i)
            if (closedByServer(*open[size_t(i)]))
                gone.append(i);
        if (since.elapsed() >= kQuietTimeMs)
            continue;
        QList<int> oldest;
        for (int i = 0; i < closed; ++i)
            oldest.append(i);
        QCOMPARE(gone, oldest);
        break;
    }
}

void StartupTest::longRequestIsNotAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("the ask alone") << QByteArray("show\n") << QByteArray("shown\n");
    QTest::newRow("64 bytes in all") << QByteArray("show\n") + QByteArray(59, 'x') << QByteArray("shown\n");
    QTest::newRow("65 bytes in all") << QByteArray("show\n") + QByteArray(60, 'x') << QByteArray();
}

// What waits unread on a connection is held to 64 bytes: one that sends more at once is closed before
// it is read, whatever it begins with, so that no caller fills the running copy's memory.
void StartupTest::longRequestIsNotAnswered()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QTemporaryDir dir;
    SingleInstance first(dir.path(), SingleInstance::displayKey(":10"));
    QVERIFY(first.claim());
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QLocalSocket asking;
    asking.connectToServer(first.socketPath());
    QVERIFY(asking.waitForConnected(5000));
    QCOMPARE(asking.write(request), qint64(request.size()));
    asking.flush();
    QTRY_VERIFY_WITH_TIMEOUT(asking.canReadLine() || asking.state() == QLocalSocket::UnconnectedState, 20000);
    QCOMPARE(asking.readAll(), reply);
    QCOMPARE(shows.size(), reply.isEmpty() ? 0 : 1);
}

void StartupTest::settingsFileThatCannotBeReadIsKept_data()
{
    QTest::addColumn<QByteArray>("contents");
    // Empty for a FIFO in the file's place.
    QTest::newRow("FIFO") << QByteArray();
    QTest::newRow("not UTF-8") << QByteArray("#Window1Position 120,300\n#MyMode \xff\xfeRandom\n");
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("another program's text") << QByteArray("[General]\ngeometry=@ByteArray(1)\n");
}

// A settings file that is there but cannot be read is told once at start and left as it is: the
// defaults are used, and quitting does not write over it.
void StartupTest::settingsFileThatCannotBeReadIsKept()
{
    QFETCH(QByteArray, contents);
    Home home;
    test::writePicture(home.picture("a.png"));
    QVERIFY(QDir().mkpath(home.paths.preferencesFolder));
    if (contents.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(home.settingsFile()).constData(), 0600), 0);
    else
        test::writeFile(home.settingsFile(), contents);
    test::RecordingPrompter prompter;
    App app(home.paths, prompter);
    app.Event_Open();
    QCOMPARE(prompter.texts(),
             QStringList("The settings file " + QDir::toNativeSeparators(home.settingsFile()) +
                         " could not be read. Vantrel starts with its default settings and leaves "
                         "the file as it is: settings changed now are not saved."));
    QVERIFY(prompter.shown.first().notice);
    Window1 *panel = app.windows().window1IfOpen();
    QVERIFY(panel);
    QCOMPARE(panel->Slider3()->value(), 255);
    QVERIFY(panel->RandomButton()->isChecked());
    panel->Slider3()->setValue(128);
    panel->close();
    QVERIFY(app.quitting());
    QCOMPARE(prompter.texts().size(), 1);
    if (contents.isEmpty()) {
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(home.settingsFile()).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    } else {
        QCOMPARE(test::readFile(home.settingsFile()), contents);
    }
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG rule says: the files never follow the folder the
// program happened to start in.
void StartupTest::relativeConfigHomeIsIgnored()
{
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", before); });
    qputenv("XDG_CONFIG_HOME", "relcfg");
    QCOMPARE(Paths::standard().preferencesFolder, QDir::home().filePath(".config"));
    qputenv("XDG_CONFIG_HOME", "/somewhere/cfg/");
    QCOMPARE(Paths::standard().preferencesFolder, QString("/somewhere/cfg"));

    // The documents folder named in user-dirs.dirs: a relative one is ignored the same way.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QList<QPair<QByteArray, QString>> cases = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", QDir::home().filePath("Papers")},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"Papers\"\n", QDir::home().filePath("Documents")},
        {"XDG_DOCUMENTS_DIR=\"./Papers\"\n", QDir::home().filePath("Documents")},
    };
    for (const auto &[line, folder] : cases) {
        test::writeFile(config.filePath("user-dirs.dirs"), line);
        QCOMPARE(Paths::standard().documentsFolder, folder);
    }
}

// Widgets are used here, so this main makes a full QApplication, which needs a platform plug-in
// that can start, such as offscreen.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
