#include "App.h"

#include "app/WindowRegistry.h"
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
#include "ui/MenuBars.h"
#include "ui/OptionsDialog.h"
#include "ui/TrayIcon.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSlider>
#include <QThreadPool>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace vantrel {

App::App(const Paths &paths, Prompter &prompter, QObject *parent)
    : QObject(parent), m_paths(paths), m_prompter(prompter), m_started(QDateTime::currentDateTime()),
      m_words(paths.preferencesFolder, prompter), m_pauses(m_options,
                                                           [this] {
                                                               // The pause is kept in the options file, so
                                                               // that it holds at the next start too.
                                                               if (!m_paths.preferencesFolder.isEmpty())
                                                                   saveOptions();
                                                           }),
      m_windows(std::make_unique<WindowRegistry>(WindowRegistry::Links{
          m_state, m_flashList, m_paths, m_prompter, *this, QUrl(BuildInfo::UpdateServer()),
          [this]() -> const QList<Phrase> & { return m_words.phrases(); }}))
{
    MenuCommands &commands = m_windows->commands();
    commands.registerAppHandler(QStringLiteral("FileQuit"), [this] { closeControlPanel(); });
    commands.registerAppHandler(QStringLiteral("FilePauseFlashing"), [this] { m_pauses.toggleUserPause(); });
    commands.registerAppHandler(QStringLiteral("FilePause30Minutes"), [this] {
        m_pauses.pauseUntil(QDateTime::currentDateTime().addSecs(30 * 60));
    });
    commands.registerAppHandler(QStringLiteral("FilePause1Hour"), [this] {
        m_pauses.pauseUntil(QDateTime::currentDateTime().addSecs(60 * 60));
    });
    commands.registerAppHandler(QStringLiteral("FilePauseUntilTomorrow"), [this] {
        m_pauses.pauseUntil(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    });
    commands.registerAppHandler(QStringLiteral("FileOptions"), [this] { showOptions(); });
    connect(&m_pauses, &PauseController::changed, this, &App::applyPauses);
    connect(&m_pauses, &PauseController::viewDue, this, &App::showPauseState);
    connect(m_windows.get(), &WindowRegistry::controlPanelClosed, this, &App::runQuitSequence);
    connect(m_windows.get(), &WindowRegistry::phrasesEdited, this, &App::wordsEdited);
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
    // Nothing is applied to windows on their way out.
    m_pauses.disconnect(this);
    m_tray.reset();
    m_scheduler.reset();
    m_windows.reset();
}

void App::Event_Open()
{
    if (!m_paths.preferencesFolder.isEmpty()) {
        QDir().mkpath(m_paths.preferencesFolder);
        // Saves that a crash or a kill interrupted in an earlier run left their temporary files.
        const QDir prefs(m_paths.preferencesFolder);
        for (const QString &file :
             {prefs.filePath(Settings::fileName()), m_paths.listFile(), prefs.filePath(Options::fileName()),
              Autostart::filePath(m_paths.preferencesFolder), m_words.filePath()})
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
    m_words.load();

    // In device pixels: a picture at natural size is shown one picture pixel to one screen pixel.
    m_screens = std::make_unique<ScreenWatch>();
    const QSize available = m_screens->current().availableSize();
    m_state.ScreenWidth = available.width();
    m_state.ScreenHeight = available.height();

    m_theOverlay = std::make_unique<MyOverlay>(MyOverlay::Links{
        m_state, m_flashList, m_randomizer, m_paths, m_prompter,
        [this] { return m_windows->ensureWindow1()->Slider3()->value(); },
        [this](qint64 usedNs) {
            m_windows->ensureWindow1()->PictureFlashTime()->startBackdated(ModeTimer::Mode::Single, usedNs);
        }});
    m_theOverlay->useScreens(*m_screens);

    m_randomizer = QRandomGenerator::securelySeeded();

    // The library works on the maintenance window's lists; it is "shown" only to Qt, never on a screen.
    Maintenance *library = m_windows->ensureMaintenance();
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
    Window1 *panel = m_windows->ensureWindow1();
    m_scheduler = std::make_unique<FlashScheduler>(m_state, *m_theOverlay, *panel);
    library->close();
    if (m_quitting)
        return;

    m_state.ListPosition = -1;
    applyFlashOptions(true);
    InitOverlay(*m_theOverlay, m_state, panel->Slider3()->value());
    m_theOverlay->PrepareNext();
    connect(m_screens.get(), &ScreenWatch::changed, this, &App::screensChanged);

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
        return m_pauses.verdict(desktop, QDateTime::currentDateTime(), m_theOverlay->flashTargets());
    });
    panel->PictureFlashTimer()->setIntervalDraw(
        [this](int period) { return variedPeriodMs(period, m_options.periodVariation, m_randomizer); });
    m_pauses.watchActiveHours();
    m_scheduler->setCatchUp([this] { m_desktop->catchUp(); });
    connect(m_desktop.get(), &DesktopWatch::lockStarted, m_scheduler.get(), &FlashScheduler::takeDownNow);
    connect(m_desktop.get(), &DesktopWatch::pauseKeyPressed, &m_pauses, &PauseController::toggleUserPause);
    grabPauseKey();
    m_pauses.restore(QDateTime::currentDateTime());
    makeTrayIcon();

    // Asked to start minimised, the panel is not activated: an activation still on its way when the
    // minimise timer iconifies it makes the window manager bring it straight back.
    if (panel->AutoMin()->isChecked())
        panel->show();
    else
        bringToFront(panel);
    applyPauses();
}

void App::screensChanged()
{
    // Read again at every flash too; the picture made ready ahead is made again for the new layout.
    const QSize available = m_screens->current().availableSize();
    m_state.ScreenWidth = available.width();
    m_state.ScreenHeight = available.height();
    m_theOverlay->inputsChanged();
}

void App::showControlPanel()
{
    // Still starting up: the panel comes forward by itself.
    if (!m_quitting)
        m_windows->showControlPanel();
}

void App::saveOnWayOut()
{
    if (Maintenance *list = m_windows->maintenanceIfOpen())
        list->close();
    if (Window1 *panel = m_windows->window1IfOpen())
        m_state.MyAutoMin = panel->AutoMin()->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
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
    if (Window1 *panel = m_windows->window1IfOpen())
        panel->hide();
    QCoreApplication::quit();
}

void App::resumeFlashing(Pause reason)
{
    m_pauses.resume(reason);
}

void App::pauseFlashing(Pause reason)
{
    m_pauses.pause(reason);
}

void App::applyPauses()
{
    showPauseState();
    ModeTimer *timer = m_windows->ensureWindow1()->PictureFlashTimer();
    if (m_pauses.held()) {
        timer->setMode(ModeTimer::Mode::Off);
        if (m_scheduler)
            m_scheduler->holdBack();
    } else if (!m_quitting) {
        timer->setMode(ModeTimer::Mode::Multiple);
        if (m_scheduler)
            m_scheduler->expectFlashes();
    }
}

void App::showPauseState()
{
    const PauseView view = m_pauses.view(QDateTime::currentDateTime());
    m_windows->showPause(view);
    if (m_tray)
        m_tray->show(view);
}

void App::makeTrayIcon()
{
    m_tray = std::make_unique<TrayIcon>([this] { return m_pauses.view(QDateTime::currentDateTime()); });
    connect(m_tray.get(), &TrayIcon::pauseToggled, &m_pauses, &PauseController::toggleUserPause);
    connect(m_tray.get(), &TrayIcon::commandChosen, this,
            [this](const QString &name) { m_windows->commands().run(m_windows->window1IfOpen(), name); });
    connect(m_tray.get(), &TrayIcon::controlPanelWanted, this, &App::showControlPanel);
    connect(m_tray.get(), &TrayIcon::quitWanted, this, &App::closeControlPanel);
    m_tray->start();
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

void App::grabPauseKey()
{
    if (!m_desktop)
        return;
    // The options hold the key in portable form, the same in every language, while the notice
    // shows it as the user's system writes it.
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
    saveOptions();
    if (keyChanged)
        grabPauseKey();
    if (m_desktop)
        m_desktop->setIdleMinutes(m_options.idleMinutes);
    if (Maintenance *list = m_windows->maintenanceIfOpen())
        list->library().setPicturesNeeded(m_options.content == FlashContent::Pictures);
    applyFlashOptions(monitorsChanged);
    m_pauses.watchActiveHours();
}

void App::saveOptions()
{
    QString error;
    if (!m_options.save(m_paths.preferencesFolder, &error))
        tellNotSaved(Options::filePath(m_paths.preferencesFolder), error, m_prompter);
}

void App::applyFlashOptions(bool monitors)
{
    if (!m_theOverlay)
        return;
    m_theOverlay->setPlacement(m_options.placement);
    if (monitors)
        m_theOverlay->setMonitors(m_options.monitors, [this] { return recentDesktop(); });
    m_theOverlay->setWords(m_options.content, WordsFile::flashed(m_words.phrases()), m_options.phraseStyle);
}

void App::wordsEdited(const QList<Phrase> &phrases)
{
    m_words.edited(phrases);
    applyFlashOptions(false);
}

void App::showOptions()
{
    const bool atLogin = Autostart::isOn(m_paths.preferencesFolder);
    OptionsDialog dialog(m_options, atLogin, m_windows->window1IfOpen());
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
    // Keeps aboutToQuit from saving. The status is stored because quit() itself ends the event
    // loop with 0.
    m_quitting = true;
    m_exitStatus = status;
    QCoreApplication::quit();
}

} // namespace vantrel
