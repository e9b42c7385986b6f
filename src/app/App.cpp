#include "App.h"

#include "core/Autostart.h"
#include "core/BuildInfo.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WordsFile.h"
#include "desktop/DesktopWatch.h"
#include "flash/FlashScheduler.h"
#include "flash/Window1.h"
#include "library/ImageLibrary.h"
#include "library/Maintenance.h"
#include "overlay/MyOverlay.h"
#include "overlay/OverlaySetup.h"
#include "overlay/ScreenWatch.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/Help.h"
#include "ui/MenuBars.h"
#include "ui/OptionsDialog.h"
#include "ui/WordsWindow.h"
#include "update/SelfTest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace vantrel {

App::App(const Paths &paths, Prompter &prompter, QObject *parent)
    : QObject(parent), m_paths(paths), m_prompter(prompter), m_commands(std::make_unique<MenuCommands>()),
      m_updateServer(BuildInfo::UpdateServer()), m_started(QDateTime::currentDateTime())
{
    m_commands->registerAppHandler(QStringLiteral("FilePrintHelp"), [this] { printHelp(); });
    m_commands->registerAppHandler(QStringLiteral("CheckforUpdateAbout"), [this] { showAbout(); });
    m_commands->registerAppHandler(QStringLiteral("FileQuit"), [this] { closeControlPanel(); });
    m_commands->registerAppHandler(QStringLiteral("FilePauseFlashing"), [this] { togglePause(); });
    m_commands->registerAppHandler(QStringLiteral("FilePause30Minutes"),
                                   [this] { pauseUntil(QDateTime::currentDateTime().addSecs(30 * 60)); });
    m_commands->registerAppHandler(QStringLiteral("FilePause1Hour"),
                                   [this] { pauseUntil(QDateTime::currentDateTime().addSecs(60 * 60)); });
    m_commands->registerAppHandler(QStringLiteral("FilePauseUntilTomorrow"), [this] {
        pauseUntil(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    });
    // Looked at once a minute at most: a clock set forward, or a machine waking from sleep, ends it too.
    m_pauseEnd.setSingleShot(true);
    connect(&m_pauseEnd, &QTimer::timeout, this, &App::checkPauseEnd);
    m_commands->registerAppHandler(QStringLiteral("FileOptions"), [this] { showOptions(); });
    // Looked at often rather than timed to the start: a clock set or a zone changed, or a machine
    // waking from sleep, shows within the interval.
    m_hoursCheck.setInterval(15'000);
    connect(&m_hoursCheck, &QTimer::timeout, this, &App::showPauseState);
    // A quit that comes from elsewhere (the session ending) still saves.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_quitting) {
            m_quitting = true;
            saveOnWayOut();
        }
        if (m_theOverlay)
            m_theOverlay->stopPreparing();
        // Everything is saved. The application's end would wait for work still under way on a
        // worker (a large picture being read ahead), and a logout with it: beyond a moment, the
        // program ends without it.
        if (!QThreadPool::globalInstance()->waitForDone(500)) {
            std::fflush(nullptr);
            ::_exit(m_exitStatus);
        }
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        if (!m_quitting)
            saveOnWayOut();
    });
}

App::~App()
{
    m_tray.reset();
    m_scheduler.reset();
    delete m_about;
    delete m_selfTest;
    delete m_help;
    delete m_maintenance;
    delete m_words;
    delete m_window1;
}

Window1 *App::window1()
{
    if (!m_window1) {
        auto *bar = new MenuBar1;
        m_window1 = new Window1(m_state, m_flashList, bar);
        m_commands->attach(bar, m_window1);
        m_window1->AddMenuHandlers(*m_commands);
        connect(m_window1, &Window1::Event_Close, this, &App::runQuitSequence);
        connect(m_window1, &Window1::helpRequested, this, &App::showHelp);
        connect(m_window1, &Window1::checkNowRequested, this, &App::showSelfTest);
        connect(m_window1, &Window1::imagesRequested, this, &App::showImages);
        connect(m_window1, &Window1::wordsRequested, this, &App::showWords);
    }
    return m_window1;
}

Window1 *App::openWindow1() const
{
    return m_window1;
}

Maintenance *App::openMaintenance() const
{
    return m_maintenance;
}

Maintenance *App::maintenance()
{
    if (!m_maintenance) {
        m_maintenance = new Maintenance(m_state, m_paths, m_flashList, m_prompter, *this);
        addPrintShortcut(m_maintenance);
    }
    return m_maintenance;
}

// Windows without a menu bar still print the help with the menu's shortcut.
void App::addPrintShortcut(QWidget *window)
{
    m_commands->addShortcut(window, QStringLiteral("FilePrintHelp"), QKeySequence(QStringLiteral("Ctrl+P")));
}

namespace {

void bringToFront(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

void App::Event_Open()
{
    if (!m_paths.preferencesFolder.isEmpty()) {
        QDir().mkpath(m_paths.preferencesFolder);
        // Saves that a crash or a kill interrupted in an earlier run left their temporary files.
        const QDir prefs(m_paths.preferencesFolder);
        for (const QString &file :
             {prefs.filePath(Settings::fileName()), m_paths.listFile(), prefs.filePath(Options::fileName()),
              Autostart::filePath(m_paths.preferencesFolder), wordsFilePath()})
            TextFile::removeStaleTemporaries(file, m_started);
    }
    // A settings file that is there but cannot be read is the user's still: kept, and told of once.
    m_settingsProtected =
        Settings::LoadSettings(m_paths.preferencesFolder, m_state) == TextFile::ReadResult::Unreadable;
    if (m_settingsProtected)
        m_prompter.notice(QStringLiteral("The settings file %1 could not be read. Vantrel starts with its "
                                         "default settings and leaves the file as it is: settings changed "
                                         "now are not saved.")
                              .arg(QDir::toNativeSeparators(
                                  QDir(m_paths.preferencesFolder).filePath(Settings::fileName()))),
                          Prompter::Icon::Caution);
    m_options = Options::load(m_paths.preferencesFolder);
    // One message for all the lines set aside, rather than a box for each stacked on the last.
    if (const QString told = m_options.noticeText(); !told.isEmpty())
        m_prompter.notice(told, Prompter::Icon::Caution);
    m_options.notices.clear();
    loadWords();

    // In device pixels: a picture at natural size is shown one picture pixel to one screen pixel.
    m_screens = std::make_unique<ScreenWatch>();
    const QSize available = m_screens->current().availableSize();
    m_state.ScreenWidth = available.width();
    m_state.ScreenHeight = available.height();

    m_theOverlay = std::make_unique<MyOverlay>(
        MyOverlay::Links{m_state, m_flashList, m_randomizer, m_paths, m_prompter,
                         [this] { return window1()->Slider3()->value(); },
                         [this](qint64 usedNs) {
                             window1()->PictureFlashTime()->startBackdated(ModeTimer::Mode::Single, usedNs);
                         }});
    m_theOverlay->useScreens(*m_screens);

    m_randomizer = QRandomGenerator::securelySeeded();

    // The library works on the maintenance window's lists; it is "shown" only to Qt, never on a screen.
    Maintenance *library = maintenance();
    library->move(library->x(), -1000);
    library->setAttribute(Qt::WA_DontShowOnScreen);
    library->show();
    ImageLibrary &images = library->library();
    // With words to flash, an empty pictures folder is no reason to end.
    images.setPicturesNeeded(m_options.content == FlashContent::Pictures);
    images.LoadImageList();
    if (!images.ScanPicturesFolder())
        return;
    images.AddNewPictures();
    images.RemoveMissingPictures();

    // Saving the list fills the control panel's Images list, so the control panel exists from here on.
    Window1 *panel = window1();
    m_scheduler = std::make_unique<FlashScheduler>(m_state, *m_theOverlay, *panel);
    library->close();
    if (m_quitting)
        return;

    m_state.ListPosition = -1;
    applyFlashOptions(true);
    InitOverlay(*m_theOverlay, m_state, panel->Slider3()->value());
    m_theOverlay->PrepareNext();
    watchScreens();

    // Never a picture over a locked screen, a screen saver or (as the options say) a full-screen
    // program, a program keeping the screen awake or an empty room.
    m_desktop = std::make_unique<DesktopWatch>();
    m_desktop->setMonitors(&ScreenWatch::monitorsNow);
    m_desktop->setIdleMinutes(m_options.idleMinutes);
    m_scheduler->setGate([this] {
        const DesktopState desktop = readDesktop();
        // Where the flash goes, for the desktop just read: a full-screen program holds back only a
        // flash that would cover it.
        if (m_theOverlay->retarget())
            m_theOverlay->inputsChanged();
        return mayFlash(desktop, pausedByUser(), m_options, QDateTime::currentDateTime(),
                        m_theOverlay->flashTargets());
    });
    panel->PictureFlashTimer()->setIntervalDraw(
        [this](int period) { return variedPeriodMs(period, m_options.periodVariation, m_randomizer); });
    watchActiveHours();
    m_scheduler->setCatchUp([this] { m_desktop->catchUp(); });
    connect(m_desktop.get(), &DesktopWatch::lockStarted, m_scheduler.get(), &FlashScheduler::takeDownNow);
    connect(m_desktop.get(), &DesktopWatch::pauseKeyPressed, this, &App::togglePause);
    grabPauseKey();
    // The user's pause of the last run holds, unless its time is up.
    if (m_options.pausedAt(QDateTime::currentDateTime()))
        m_pauses |= unsigned(Pause::User);
    else if (m_options.paused)
        keepPause(false, QDateTime());
    makeTrayIcon();

    // Asked to start minimised, the panel is not activated: an activation still on its way when the
    // minimise timer iconifies it makes the window manager bring it straight back.
    if (panel->AutoMin()->isChecked())
        panel->show();
    else
        bringToFront(panel);
    applyPauses();
}

void App::watchScreens()
{
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &App::screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &App::screensChanged);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void App::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &App::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &App::screensChanged);
}

void App::screensChanged()
{
    // Read again at every flash too; the picture made ready ahead is made again for the new layout.
    if (!m_screens)
        return;
    const QSize available = m_screens->current().availableSize();
    m_state.ScreenWidth = available.width();
    m_state.ScreenHeight = available.height();
    if (m_theOverlay)
        m_theOverlay->inputsChanged();
}

void App::showControlPanel()
{
    // Still starting up: the panel comes forward by itself.
    if (!m_window1 || m_quitting)
        return;
    m_window1->setWindowState(m_window1->windowState() & ~Qt::WindowMinimized);
    bringToFront(m_window1);
    if (m_maintenance && m_maintenance->isVisible())
        bringToFront(m_maintenance);
}

void App::showImages()
{
    pauseFlashing(Pause::PictureList);
    Maintenance *window = maintenance();
    window->setGeometry(QRect(QPoint(10, 70), window->size()));
    bringToFront(window);
}

Help *App::help()
{
    if (!m_help) {
        m_help = new Help(*this);
        auto *bar = new MenuBar2;
        m_help->setMenuBar(bar);
        m_commands->attach(bar, m_help);
        m_commands->registerWindowHandler(m_help, QStringLiteral("FilePrintHelp"), [this] { printHelp(); });
    }
    return m_help;
}

Help *App::openHelp() const
{
    return m_help;
}

SelfTest *App::openSelfTest() const
{
    return m_selfTest;
}

AboutBox *App::openAbout() const
{
    return m_about;
}

void App::showHelp()
{
    pauseFlashing(Pause::Help);
    bringToFront(help());
}

void App::showSelfTest()
{
    if (!m_selfTest) {
        m_selfTest = new SelfTest(m_updateServer, m_prompter);
        addPrintShortcut(m_selfTest);
    }
    bringToFront(m_selfTest);
}

void App::showAbout()
{
    if (!m_about) {
        m_about = new AboutBox(m_prompter);
        addPrintShortcut(m_about);
    }
    bringToFront(m_about);
}

void App::printHelp()
{
    PrintHelpText(*help(), m_prompter);
}

void App::saveOnWayOut()
{
    if (m_maintenance)
        m_maintenance->close();
    if (m_window1)
        m_state.MyAutoMin =
            m_window1->AutoMin()->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    QString error;
    if (!m_settingsProtected && !m_paths.preferencesFolder.isEmpty() &&
        !Settings::SaveSettings(m_paths.preferencesFolder, m_state, &error))
        tellNotSaved(QDir(m_paths.preferencesFolder).filePath(Settings::fileName()), error, m_prompter);
}

void App::runQuitSequence()
{
    if (m_quitting)
        return;
    m_quitting = true;
    saveOnWayOut();
    if (m_window1)
        m_window1->hide();
    QCoreApplication::quit();
}

void App::resumeFlashing(Pause reason)
{
    m_pauses &= ~unsigned(reason);
    applyPauses();
}

void App::pauseFlashing(Pause reason)
{
    m_pauses |= unsigned(reason);
    applyPauses();
}

void App::togglePause()
{
    if (pausedByUser())
        resumeUserPause();
    else
        pauseUntil(QDateTime());
}

void App::pauseUntil(const QDateTime &until)
{
    keepPause(true, until);
    pauseFlashing(Pause::User);
}

void App::resumeUserPause()
{
    keepPause(false, QDateTime());
    resumeFlashing(Pause::User);
}

// The pause is kept in the options file, so that it holds at the next start too.
void App::keepPause(bool paused, const QDateTime &until)
{
    m_options.paused = paused;
    m_options.pausedUntil = paused ? until : QDateTime();
    QString error;
    if (!m_paths.preferencesFolder.isEmpty() && !m_options.save(m_paths.preferencesFolder, &error))
        tellNotSaved(Options::filePath(m_paths.preferencesFolder), error, m_prompter);
}

void App::checkPauseEnd()
{
    if (!pausedByUser() || !m_options.pausedUntil.isValid())
        return;
    const qint64 left = QDateTime::currentDateTime().msecsTo(m_options.pausedUntil);
    if (left <= 0)
        resumeUserPause();
    else
        m_pauseEnd.start(int(std::min<qint64>(left, 60'000)));
}

DesktopState App::recentDesktop()
{
    // The gate has just read the desktop before each flash: read again only when that is not recent.
    constexpr qint64 kRecentMs = 250;
    if (m_desktop && (!m_desktopReadAt.isValid() || m_desktopReadAt.elapsed() > kRecentMs))
        readDesktop();
    DesktopState d = m_recentDesktop;
    d.fullScreenActive = d.fullScreenActive && m_options.pauseOnFullScreen;
    return d;
}

DesktopState App::readDesktop()
{
    const DesktopState now = m_desktop->current();
    m_recentDesktop = now;
    m_desktopReadAt.start();
    return now;
}

void App::watchActiveHours()
{
    if (m_options.activeHours.always())
        m_hoursCheck.stop();
    else if (!m_hoursCheck.isActive())
        m_hoursCheck.start();
    showPauseState();
}

void App::applyPauses()
{
    showPauseState();
    m_pauseEnd.stop();
    if (pausedByUser())
        checkPauseEnd();
    if (m_pauses != 0) {
        window1()->PictureFlashTimer()->setMode(ModeTimer::Mode::Off);
        if (m_scheduler)
            m_scheduler->holdBack();
    } else if (!m_quitting) {
        window1()->PictureFlashTimer()->setMode(ModeTimer::Mode::Multiple);
        if (m_scheduler)
            m_scheduler->expectFlashes();
    }
}

QString App::pauseText() const
{
    const QDateTime until = m_options.pausedUntil;
    if (!until.isValid())
        return QStringLiteral("paused");
    const QLocale locale;
    const QString time = locale.toString(until.time(), QLocale::ShortFormat);
    if (until.date() == QDate::currentDate())
        return QStringLiteral("paused until %1").arg(time);
    return QStringLiteral("paused until %1 %2")
        .arg(locale.toString(until.date(), QStringLiteral("ddd")), time);
}

void App::showPauseState()
{
    const bool paused = pausedByUser();
    const QString action = paused ? QStringLiteral("&Resume Flashing") : QStringLiteral("P&ause Flashing");
    // The user's pause says more than the hours: it lasts past them.
    const QString waiting =
        paused ? QString() : m_options.activeHours.waitingText(QDateTime::currentDateTime());
    const QString state = paused ? pauseText() : waiting;
    if (m_window1) {
        const QString title =
            state.isEmpty() ? QStringLiteral("Vantrel") : QStringLiteral("Vantrel (%1)").arg(state);
        if (m_window1->windowTitle() != title)
            m_window1->setWindowTitle(title);
        if (auto *bar = qobject_cast<MenuBar *>(m_window1->menuBar()))
            if (QAction *item = bar->item(QStringLiteral("FilePauseFlashing")))
                item->setText(action);
    }
    if (m_tray) {
        m_tray->setIcon(appIcon(paused));
        m_tray->setToolTip(paused               ? QStringLiteral("Vantrel: flashing %1").arg(pauseText())
                           : !waiting.isEmpty() ? QStringLiteral("Vantrel: %1").arg(waiting)
                                                : QStringLiteral("Vantrel"));
        m_trayPause->setText(action);
    }
}

void App::addPauseItems(QMenu *menu)
{
    menu->addAction(QStringLiteral("Pause for 30 &Minutes"), this,
                    [this] { menuCommands().run(m_window1, QStringLiteral("FilePause30Minutes")); });
    menu->addAction(QStringLiteral("Pause for 1 &Hour"), this,
                    [this] { menuCommands().run(m_window1, QStringLiteral("FilePause1Hour")); });
    menu->addAction(QStringLiteral("Pause until &Tomorrow"), this,
                    [this] { menuCommands().run(m_window1, QStringLiteral("FilePauseUntilTomorrow")); });
}

// Made whether or not the desktop has a tray now: Qt puts the icon there when a tray appears later,
// as one does when the panel starts after Vantrel at login. But Qt asks the status-notifier watcher in
// a way that has the bus start it where its service file is installed: then the icon waits until the
// watcher runs.
void App::makeTrayIcon()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_trayWatch && bus.isConnected() && !bus.interface()->isServiceRegistered(watcher)) {
        const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
        if (!startable.isValid() || startable.value().contains(watcher)) {
            m_trayWatch =
                new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
            connect(m_trayWatch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
                if (!m_tray)
                    makeTrayIcon();
            });
            return;
        }
    }
    m_trayMenu = std::make_unique<QMenu>();
    m_trayPause = m_trayMenu->addAction(QStringLiteral("P&ause Flashing"), this, &App::togglePause);
    addPauseItems(m_trayMenu.get());
    m_trayMenu->addAction(QStringLiteral("&Show Control Panel"), this, &App::showControlPanel);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(QStringLiteral("&Quit"), this, &App::closeControlPanel);
    m_tray = std::make_unique<QSystemTrayIcon>(appIcon(false));
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger)
            togglePause();
    });
    showPauseState();
    m_tray->show();
}

void App::grabPauseKey()
{
    if (!m_desktop)
        return;
    const QKeySequence key(m_options.pauseKey, QKeySequence::PortableText);
    if (!m_desktop->setPauseKey(key))
        m_prompter.notice(QStringLiteral("The pause key %1 could not be set: another program uses it, or it "
                                         "is not a key Vantrel can listen to. Choose another in Options.")
                              .arg(key.toString(QKeySequence::NativeText)));
}

void App::applyOptions(const Options &options)
{
    const bool keyChanged = options.pauseKey != m_options.pauseKey;
    const bool monitorsChanged = options.monitors != m_options.monitors;
    // The dialog does not show the pause, which may have changed while it was open.
    const bool paused = m_options.paused;
    const QDateTime until = m_options.pausedUntil;
    m_options = options;
    m_options.paused = paused;
    m_options.pausedUntil = until;
    QString error;
    if (!m_options.save(m_paths.preferencesFolder, &error))
        tellNotSaved(Options::filePath(m_paths.preferencesFolder), error, m_prompter);
    if (keyChanged)
        grabPauseKey();
    if (m_desktop)
        m_desktop->setIdleMinutes(m_options.idleMinutes);
    if (m_maintenance)
        m_maintenance->library().setPicturesNeeded(m_options.content == FlashContent::Pictures);
    applyFlashOptions(monitorsChanged);
    watchActiveHours();
}

void App::applyFlashOptions(bool monitors)
{
    if (!m_theOverlay)
        return;
    m_theOverlay->setPlacement(m_options.placement);
    if (monitors)
        m_theOverlay->setMonitors(m_options.monitors, [this] { return recentDesktop(); });
    m_theOverlay->setWords(m_options.content, WordsFile::flashed(m_phrases), m_options.phraseStyle);
}

QString App::wordsFilePath() const
{
    return m_paths.preferencesFolder.isEmpty()
               ? QString()
               : QDir(m_paths.preferencesFolder).filePath(WordsFile::fileName());
}

void App::loadWords()
{
    m_phrases.clear();
    const QString path = wordsFilePath();
    int cut = 0;
    m_wordsProtected =
        !path.isEmpty() && WordsFile::load(path, m_phrases, &cut) == TextFile::ReadResult::Unreadable;
    // A file that is there but cannot be read is never written over: the phrases in it stay the user's.
    if (m_wordsProtected)
        m_prompter.notice(QStringLiteral("The words file %1 could not be read. Vantrel leaves it as it is "
                                         "and does not save changes made in Words.")
                              .arg(QDir::toNativeSeparators(path)),
                          Prompter::Icon::Caution);
    else if (cut > 0)
        m_prompter.notice(
            QStringLiteral("%1 in the words file %2 %3 longer than %4 characters. Vantrel flashes the "
                           "first %4 characters of each; the file keeps %5 whole, also when you change "
                           "other phrases in Words.")
                .arg(cut == 1 ? QStringLiteral("A phrase") : QStringLiteral("%1 phrases").arg(cut),
                     QDir::toNativeSeparators(path), cut == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                     QString::number(kMostPhraseCharacters),
                     cut == 1 ? QStringLiteral("it") : QStringLiteral("them")),
            Prompter::Icon::Caution);
}

WordsWindow *App::openWords() const
{
    return m_words;
}

void App::showWords()
{
    if (!m_words) {
        m_words = new WordsWindow;
        m_words->setAttribute(Qt::WA_DeleteOnClose);
        m_words->setPhrases(m_phrases);
        addPrintShortcut(m_words);
        connect(m_words, &WordsWindow::phrasesChanged, this, &App::wordsEdited);
    }
    bringToFront(m_words);
}

void App::wordsEdited(const QList<Phrase> &phrases)
{
    m_phrases = phrases;
    QString error;
    if (!m_wordsProtected && !wordsFilePath().isEmpty() &&
        !WordsFile::save(wordsFilePath(), m_phrases, &error))
        tellNotSaved(wordsFilePath(), error, m_prompter);
    applyFlashOptions(false);
}

void App::showOptions()
{
    const bool atLogin = Autostart::isOn(m_paths.preferencesFolder);
    OptionsDialog dialog(m_options, atLogin, m_window1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyOptions(dialog.options());
    QString error;
    if (dialog.startAtLogin() != atLogin && !Autostart::set(m_paths.preferencesFolder, dialog.startAtLogin(),
                                                            QCoreApplication::applicationFilePath(), &error))
        m_prompter.message(
            QStringLiteral("Vantrel could not change whether it starts at login: %1.").arg(error),
            Prompter::Icon::Caution);
}

void App::closeControlPanel()
{
    runQuitSequence();
}

void App::quitApplication(int status)
{
    m_quitting = true;
    m_exitStatus = status;
    QCoreApplication::quit();
}

} // namespace vantrel
