#pragma once

#include "app/WindowRegistry.h"
#include "app/WordsKeeper.h"
#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashGate.h"
#include "core/FlashList.h"
#include "core/Options.h"
#include "core/Paths.h"
#include "core/PauseController.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <memory>

namespace vantrel {

class DesktopWatch;
class FlashScheduler;
class ScreenWatch;
class MyOverlay;
class Prompter;
class TrayIcon;

// The running application: it makes the parts at start-up and wires them, and runs the quit sequence.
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

    WindowRegistry &windows() { return *m_windows; }
    PauseController &pauses() { return m_pauses; }
    AppState &state() { return m_state; }
    FlashList &flashList() { return m_flashList; }
    bool quitting() const { return m_quitting; }
    // What the program ends with: 1 when it could not work (no picture to show, say).
    int exitStatus() const { return m_exitStatus; }

    // Another start of the program asked for us: the control panel comes forward (not while starting
    // or quitting).
    void showControlPanel();

    // Close the maintenance window when open (which saves the list), save the settings, quit.
    void runQuitSequence();
    // The saving half of it, for a session manager that asks to save without quitting yet.
    void saveOnWayOut();

    void resumeFlashing(Pause reason) override;
    void pauseFlashing(Pause reason) override;

    const Options &options() const { return m_options; }
    // Keeps, saves and puts into effect new options; tells the user what could not be done.
    void applyOptions(const Options &options);
    const QList<Phrase> &phrases() const { return m_words.phrases(); }
    MyOverlay *overlay() const { return m_theOverlay.get(); }
    const TrayIcon *tray() const { return m_tray.get(); }
    void closeControlPanel() override;
    void quitApplication(int status = 0) override;

private:
    void saveOptions();
    void showOptions();
    // The flash timer and the scheduler follow the pause.
    void applyPauses();
    void showPauseState();
    void makeTrayIcon();
    // The desktop as read for the last flash, or now if that is not recent; a full-screen program
    // counts only as the options say.
    DesktopState recentDesktop();
    DesktopState readDesktop();
    void applyFlashOptions(bool monitors);
    void wordsEdited(const QList<Phrase> &phrases);
    // Monitors added, removed or changed: the next flash is made ready for them.
    void screensChanged();
    void grabPauseKey();

    Paths m_paths;
    Prompter &m_prompter;
    AppState m_state;
    FlashList m_flashList;
    QRandomGenerator m_randomizer;
    bool m_settingsProtected = false; // the settings file is there but could not be read
    bool m_quitting = false;
    int m_exitStatus = 0;
    QDateTime m_started;
    WordsKeeper m_words;
    Options m_options;
    PauseController m_pauses;
    std::unique_ptr<ScreenWatch> m_screens;
    std::unique_ptr<WindowRegistry> m_windows;
    std::unique_ptr<MyOverlay> m_theOverlay;
    std::unique_ptr<FlashScheduler> m_scheduler;
    std::unique_ptr<DesktopWatch> m_desktop;
    std::unique_ptr<TrayIcon> m_tray;
    DesktopState m_recentDesktop; // as the desktop was last read
    QElapsedTimer m_desktopReadAt;
};

} // namespace vantrel
