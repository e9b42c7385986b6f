#pragma once

#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashGate.h"
#include "core/FlashList.h"
#include "core/Options.h"
#include "core/Paths.h"
#include "core/WordsFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <memory>

class QAction;
class QDBusServiceWatcher;
class QMenu;
class QScreen;
class QSystemTrayIcon;

namespace vantrel {

class AboutBox;
class DesktopWatch;
class FlashScheduler;
class Help;
class Maintenance;
class MenuCommands;
class ScreenWatch;
class SelfTest;
class MyOverlay;
class Prompter;
class Window1;
class WordsWindow;

// The running application: start-up, the shared instances of the windows, and the quit sequence.
class App : public QObject, public AppControl
{
    Q_OBJECT
public:
    App(const Paths &paths, Prompter &prompter, QObject *parent = nullptr);
    ~App() override;

    // Start-up. Call once the event loop runs, so that ending the application during it works.
    void Event_Open();

    // When this run began: temporary files older than that are left over from an earlier one.
    void setStartTime(const QDateTime &started) { m_started = started; }

    // Shared instances: the open window, or a new one.
    Window1 *window1();
    Maintenance *maintenance();
    Window1 *openWindow1() const;
    Maintenance *openMaintenance() const;

    AppState &state() { return m_state; }
    FlashList &flashList() { return m_flashList; }
    bool quitting() const { return m_quitting; }
    // What the program ends with: 1 when it could not work (no picture to show, say).
    int exitStatus() const { return m_exitStatus; }

    // "Show Images": flashing pauses while the picture list is open; closing it saves and resumes.
    void showImages();
    // Another start of the program asked for us: the control panel comes forward, un-minimised, with
    // the picture list over it when that is open.
    void showControlPanel();
    void showHelp();
    void showSelfTest();
    void showAbout();
    // "Print Help": the help window's text, then the help window closes.
    void printHelp();

    Help *help();
    Help *openHelp() const;
    SelfTest *openSelfTest() const;
    AboutBox *openAbout() const;
    MenuCommands &menuCommands() { return *m_commands; }

    // Close the maintenance window when open (which saves the list), save the settings, quit.
    void runQuitSequence();
    // The saving half of it, for a session manager that asks to save without quitting yet.
    void saveOnWayOut();

    void resumeFlashing(Pause reason) override;
    void pauseFlashing(Pause reason) override;
    bool flashingPaused() const { return m_pauses != 0; }

    // Pause Flashing / Resume Flashing, from the menu, the tray or the pause key. A pause of the user's
    // outlasts the windows that pause flashing while they are open, and a restart of the program.
    void togglePause();
    // The user's pause until `until`, or until resumed when it is invalid.
    void pauseUntil(const QDateTime &until);
    void resumeUserPause();
    bool pausedByUser() const { return m_pauses & unsigned(Pause::User); }

    const Options &options() const { return m_options; }
    // Keeps, saves and puts into effect new options; tells the user what could not be done.
    void applyOptions(const Options &options);
    void showOptions();
    void showWords();
    WordsWindow *openWords() const;
    const QList<Phrase> &phrases() const { return m_phrases; }
    FlashScheduler *scheduler() const { return m_scheduler.get(); }
    MyOverlay *overlay() const { return m_theOverlay.get(); }
    DesktopWatch *desktop() const { return m_desktop.get(); }
    void closeControlPanel() override;
    void quitApplication(int status = 0) override;

private:
    void addPrintShortcut(QWidget *window);
    void applyPauses();
    void showPauseState();
    QString pauseText() const;
    void keepPause(bool paused, const QDateTime &until);
    void checkPauseEnd();
    void watchActiveHours();
    // The desktop as read for the last flash, or now if that is not recent; a full-screen program
    // counts only as the options say.
    DesktopState recentDesktop();
    DesktopState readDesktop();
    void addPauseItems(QMenu *menu);
    // Monitors added, removed or changed: the next flash is made ready for them.
    void applyFlashOptions(bool monitors);
    QString wordsFilePath() const;
    void loadWords();
    void wordsEdited(const QList<Phrase> &phrases);
    void watchScreens();
    void watchScreen(QScreen *screen);
    void screensChanged();
    void makeTrayIcon();
    void grabPauseKey();

    Paths m_paths;
    Prompter &m_prompter;
    AppState m_state;
    FlashList m_flashList;
    QRandomGenerator m_randomizer;
    QPointer<Window1> m_window1;
    QPointer<Maintenance> m_maintenance;
    QPointer<Help> m_help;
    QPointer<SelfTest> m_selfTest;
    QPointer<AboutBox> m_about;
    QPointer<WordsWindow> m_words;
    QList<Phrase> m_phrases;
    bool m_wordsProtected = false;    // the words file is there but could not be read
    bool m_settingsProtected = false; // the settings file is there but could not be read
    std::unique_ptr<MenuCommands> m_commands;
    QUrl m_updateServer;
    std::unique_ptr<ScreenWatch> m_screens;
    std::unique_ptr<MyOverlay> m_theOverlay;
    std::unique_ptr<FlashScheduler> m_scheduler;
    bool m_quitting = false;
    int m_exitStatus = 0;
    unsigned m_pauses = 0;
    QDateTime m_started;
    Options m_options;
    std::unique_ptr<DesktopWatch> m_desktop;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QDBusServiceWatcher *m_trayWatch = nullptr; // while the tray icon waits for the watcher
    std::unique_ptr<QMenu> m_trayMenu;
    QAction *m_trayPause = nullptr;
    QTimer m_pauseEnd;            // a timed pause ends by itself
    QTimer m_hoursCheck;          // the title follows the active hours
    DesktopState m_recentDesktop; // as the desktop was last read
    QElapsedTimer m_desktopReadAt;
};

} // namespace vantrel
