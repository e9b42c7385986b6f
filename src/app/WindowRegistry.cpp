#include "WindowRegistry.h"

#include "core/Prompter.h"
#include "flash/Window1.h"
#include "library/Maintenance.h"
#include "ui/AboutBox.h"
#include "ui/Help.h"
#include "ui/MenuBars.h"
#include "ui/WordsWindow.h"
#include "update/SelfTest.h"

#include <utility>

namespace vantrel {

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

WindowRegistry::WindowRegistry(Links links, QObject *parent)
    : QObject(parent), m_links(std::move(links)), m_commands(std::make_unique<MenuCommands>())
{
    m_commands->registerAppHandler(QStringLiteral("FilePrintHelp"), [this] { printHelp(); });
    m_commands->registerAppHandler(QStringLiteral("CheckforUpdateAbout"), [this] { showAbout(); });
}

WindowRegistry::~WindowRegistry()
{
    delete m_about;
    delete m_selfTest;
    delete m_help;
    delete m_maintenance;
    delete m_words;
    delete m_window1;
}

Window1 *WindowRegistry::ensureWindow1()
{
    if (!m_window1) {
        auto *bar = new MenuBar1;
        m_window1 = new Window1(m_links.state, m_links.flashList, bar);
        m_commands->attach(bar, m_window1);
        m_window1->AddMenuHandlers(*m_commands);
        connect(m_window1, &Window1::Event_Close, this, &WindowRegistry::controlPanelClosed);
        connect(m_window1, &Window1::helpRequested, this, &WindowRegistry::showHelp);
        connect(m_window1, &Window1::checkNowRequested, this, &WindowRegistry::showSelfTest);
        connect(m_window1, &Window1::imagesRequested, this, &WindowRegistry::showImages);
        connect(m_window1, &Window1::wordsRequested, this, &WindowRegistry::showWords);
    }
    return m_window1;
}

Window1 *WindowRegistry::window1IfOpen() const
{
    return m_window1;
}

Maintenance *WindowRegistry::maintenanceIfOpen() const
{
    return m_maintenance;
}

Help *WindowRegistry::helpIfOpen() const
{
    return m_help;
}

SelfTest *WindowRegistry::selfTestIfOpen() const
{
    return m_selfTest;
}

AboutBox *WindowRegistry::aboutIfOpen() const
{
    return m_about;
}

WordsWindow *WindowRegistry::wordsIfOpen() const
{
    return m_words;
}

Maintenance *WindowRegistry::ensureMaintenance()
{
    if (!m_maintenance) {
        m_maintenance = new Maintenance(m_links.state, m_links.paths, m_links.flashList, m_links.prompter,
                                        m_links.control);
        addPrintShortcut(m_maintenance);
    }
    return m_maintenance;
}

Help *WindowRegistry::ensureHelp()
{
    if (!m_help) {
        m_help = new Help(m_links.control);
        auto *bar = new MenuBar2;
        m_help->setMenuBar(bar);
        m_commands->attach(bar, m_help);
        m_commands->registerWindowHandler(m_help, QStringLiteral("FilePrintHelp"), [this] { printHelp(); });
    }
    return m_help;
}

void WindowRegistry::addPrintShortcut(QWidget *window)
{
    m_commands->addShortcut(window, QStringLiteral("FilePrintHelp"), QKeySequence(QStringLiteral("Ctrl+P")));
}

void WindowRegistry::showImages()
{
    m_links.control.pauseFlashing(AppControl::Pause::PictureList);
    Maintenance *window = ensureMaintenance();
    window->setGeometry(QRect(QPoint(10, 70), window->size()));
    bringToFront(window);
}

void WindowRegistry::showHelp()
{
    m_links.control.pauseFlashing(AppControl::Pause::Help);
    bringToFront(ensureHelp());
}

void WindowRegistry::showSelfTest()
{
    if (!m_selfTest) {
        m_selfTest = new SelfTest(m_links.updateServer, m_links.prompter);
        addPrintShortcut(m_selfTest);
    }
    bringToFront(m_selfTest);
}

void WindowRegistry::showAbout()
{
    if (!m_about) {
        m_about = new AboutBox(m_links.prompter);
        addPrintShortcut(m_about);
    }
    bringToFront(m_about);
}

void WindowRegistry::showWords()
{
    if (!m_words) {
        m_words = new WordsWindow;
        m_words->setAttribute(Qt::WA_DeleteOnClose);
        m_words->setPhrases(m_links.phrases());
        addPrintShortcut(m_words);
        connect(m_words, &WordsWindow::phrasesChanged, this, &WindowRegistry::phrasesEdited);
    }
    bringToFront(m_words);
}

void WindowRegistry::showControlPanel()
{
    if (!m_window1)
        return;
    m_window1->setWindowState(m_window1->windowState() & ~Qt::WindowMinimized);
    bringToFront(m_window1);
    if (m_maintenance && m_maintenance->isVisible())
        bringToFront(m_maintenance);
}

void WindowRegistry::showPause(const PauseView &view)
{
    if (!m_window1)
        return;
    const QString title = view.title();
    if (m_window1->windowTitle() != title)
        m_window1->setWindowTitle(title);
    if (auto *bar = qobject_cast<MenuBar *>(m_window1->menuBar()))
        if (QAction *item = bar->item(QStringLiteral("FilePauseFlashing")))
            item->setText(view.action());
}

void WindowRegistry::printHelp()
{
    PrintHelpText(*ensureHelp(), m_links.prompter);
}

} // namespace vantrel
