#pragma once

#include "core/AppControl.h"
#include "core/PauseController.h"
#include "core/WordsFile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace vantrel {

class AboutBox;
struct AppState;
class FlashList;
class Help;
class Maintenance;
class MenuCommands;
class Prompter;
class SelfTest;
class Window1;
class WordsWindow;
struct Paths;

// The windows there is one of for the whole run, their menus and their shortcuts. The ensure…() calls
// make a window that is not open; the …IfOpen() ones only look.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    struct Links
    {
        AppState &state;
        FlashList &flashList;
        const Paths &paths;
        Prompter &prompter;
        AppControl &control;
        QUrl updateServer;
        std::function<const QList<Phrase> &()> phrases; // what the Words window opens with
    };

    explicit WindowRegistry(Links links, QObject *parent = nullptr);
    // The windows go before the menu commands they reach.
    ~WindowRegistry() override;

    MenuCommands &commands() { return *m_commands; }

    Window1 *ensureWindow1();
    Window1 *window1IfOpen() const;
    Maintenance *ensureMaintenance();
    Maintenance *maintenanceIfOpen() const;
    Help *ensureHelp();
    Help *helpIfOpen() const;
    SelfTest *selfTestIfOpen() const;
    AboutBox *aboutIfOpen() const;
    WordsWindow *wordsIfOpen() const;

    // Each makes its window when it is not open and brings it to the front.
    // "Show Images": flashing pauses while the picture list is open; closing it saves and resumes.
    void showImages();
    void showHelp();
    void showSelfTest();
    void showAbout();
    void showWords();
    // The control panel comes forward, un-minimised, with the picture list over it when that is open.
    void showControlPanel();
    // "Print Help": the help window's text, then the help window closes.
    void printHelp();
    // The pause in the control panel's title and in its Pause Flashing item.
    void showPause(const PauseView &view);

signals:
    // The control panel was closed: the quit sequence.
    void controlPanelClosed();
    void phrasesEdited(const QList<Phrase> &phrases);

private:
    // Windows without a menu bar still print the help with the menu's shortcut.
    void addPrintShortcut(QWidget *window);

    Links m_links;
    std::unique_ptr<MenuCommands> m_commands;
    QPointer<Window1> m_window1;
    QPointer<Maintenance> m_maintenance;
    QPointer<Help> m_help;
    QPointer<SelfTest> m_selfTest;
    QPointer<AboutBox> m_about;
    QPointer<WordsWindow> m_words;
};

// Shown, raised and given the focus.
void bringToFront(QWidget *window);

} // namespace vantrel
