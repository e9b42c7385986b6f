#pragma once

#include "core/AppControl.h"
#include "core/AppState.h"
#include "core/FlashList.h"
#include "core/Paths.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <memory>

namespace vantrel {

class FlashScheduler;
class Maintenance;
class MyOverlay;
class Prompter;
class Window1;

// The running application: start-up, the shared instances of the windows, and the quit sequence.
class App : public QObject, public AppControl
{
    Q_OBJECT
public:
    App(const Paths &paths, Prompter &prompter, QObject *parent = nullptr);
    ~App() override;

    // Start-up. Call once the event loop runs, so that ending the application during it works.
    void Event_Open();

    // Shared instances: the open window, or a new one.
    Window1 *window1();
    Maintenance *maintenance();
    Window1 *openWindow1() const;
    Maintenance *openMaintenance() const;

    AppState &state() { return m_state; }
    FlashList &flashList() { return m_flashList; }
    QRandomGenerator &Randomizer() { return m_randomizer; }
    MyOverlay *TheOverlay() const { return m_theOverlay.get(); }
    bool quitting() const { return m_quitting; }

    // "Show Images": flashing pauses while the picture list is open; closing it saves and resumes.
    void showImages();

    // Close the maintenance window when open (which saves the list), save the settings, quit.
    void runQuitSequence();
    // The saving half of it, for a session manager that asks to save without quitting yet.
    void saveOnWayOut();

    void resumeFlashing() override;
    void pauseFlashing() override;
    void closeControlPanel() override;
    void quitApplication() override;

private:
    Paths m_paths;
    Prompter &m_prompter;
    AppState m_state;
    FlashList m_flashList;
    QRandomGenerator m_randomizer;
    QPointer<Window1> m_window1;
    QPointer<Maintenance> m_maintenance;
    std::unique_ptr<MyOverlay> m_theOverlay;
    std::unique_ptr<FlashScheduler> m_scheduler;
    bool m_quitting = false;
};

} // namespace vantrel
