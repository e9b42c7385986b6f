/*
 * Builds the two menu bars and carries out their items by object name. addNamedMenu and addItem
 * give each menu and item its name; attach connects the items to MenuCommands::run and refreshes
 * what is enabled whenever a menu opens. run sends the six Edit names to the text control with the
 * focus, and looks up any other name first among the window's handlers, then among the
 * application's. Names are therefore the link between bars, shortcuts and handlers, and must match
 * exactly.
 */
#include "MenuBars.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vantrel {

namespace {

// These names skip the handler tables in both reachable and run, so a handler registered under one
// of them is not called. editCommand and addEditMenu use the same six.
const QStringList kEditItems = {QStringLiteral("EditUndo"),  QStringLiteral("EditCut"),
                                QStringLiteral("EditCopy"),  QStringLiteral("EditPaste"),
                                QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")};

// What an Edit item can do on the focused text control; `run` does it.
bool editCommand(const QString &name, bool run)
{
    // With no focus, or the focus on another kind of widget, both casts give null and the answer
    // is false.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        // Read-only text still allows copying and selecting all. Each test below ends in a comma
        // expression: with `run` false it only answers, with `run` true it acts and then yields
        // true.
        const bool editable = !line->isReadOnly();
        const bool selection = line->hasSelectedText();
        if (name == QLatin1String("EditUndo"))
            return editable && line->isUndoAvailable() && (!run || (line->undo(), true));
        if (name == QLatin1String("EditCut"))
            return editable && selection && (!run || (line->cut(), true));
        if (name == QLatin1String("EditCopy"))
            return selection && (!run || (line->copy(), true));
        if (name == QLatin1String("EditPaste"))
            return editable && (!run || (line->paste(), true));
        if (name == QLatin1String("EditClear"))
            return editable && selection && (!run || (line->del(), true));
        if (name == QLatin1String("EditSelectAll"))
            return !run || (line->selectAll(), true);
    }
    if (auto *text = qobject_cast<QPlainTextEdit *>(focus)) {
        const bool editable = !text->isReadOnly();
        const bool selection = text->textCursor().hasSelection();
        if (name == QLatin1String("EditUndo"))
            return editable && text->document()->isUndoAvailable() && (!run || (text->undo(), true));
        if (name == QLatin1String("EditCut"))
            return editable && selection && (!run || (text->cut(), true));
        if (name == QLatin1String("EditCopy"))
            return selection && (!run || (text->copy(), true));
        if (name == QLatin1String("EditPaste"))
            return editable && (!run || (text->paste(), true));
        // textCursor() returns a copy, but removing its selection changes the document itself.
        if (name == QLatin1String("EditClear"))
            return editable && selection && (!run || (text->textCursor().removeSelectedText(), true));
        if (name == QLatin1String("EditSelectAll"))
            return !run || (text->selectAll(), true);
    }
    return false;
}

} // namespace

QAction *MenuBar::item(const QString &name) const
{
    // The search goes down through the menus, whose children the items are; an unknown name gives
    // null.
    return findChild<QAction *>(name);
}

QMenu *MenuBar::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

QMenu *MenuBar::addNamedMenu(const QString &name, const QString &text)
{
    QMenu *m = addMenu(text);
    m->setObjectName(name);
    // A menu's own action is found among the bar's children too. The "Title" ending is how
    // updateEnabled and attach tell it from an item, so no item's name may end that way.
    m->menuAction()->setObjectName(name + QStringLiteral("Title"));
    return m;
}

QAction *MenuBar::addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut,
                          QAction::MenuRole role)
{
    // A text of "-" stands for a separator. It gets a name as well, but is never connected or
    // enabled by name.
    QAction *a = text == QLatin1String("-") ? menu->addSeparator() : menu->addAction(text);
    a->setParent(menu);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // Replaces Qt's default role, under which macOS may move an item because of its text.
    a->setMenuRole(role);
    a->setVisible(true);
    return a;
}

MenuBar1::MenuBar1(QWidget *parent) : MenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar1"));
    // The order of these calls is the order of the menus on the bar: File, Edit, Images, Check for
    // Update, Help.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

void MenuBar1::Untitled0()
{
    QMenu *file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("FilePrintHelp"), QStringLiteral("&Print Help"),
            QKeySequence(QStringLiteral("Ctrl+P")));
    addItem(file, QStringLiteral("FileSeparator1"), QStringLiteral("-"));
    addItem(file, QStringLiteral("FilePauseFlashing"), QStringLiteral("P&ause Flashing"),
            QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    addItem(file, QStringLiteral("FilePause30Minutes"), QStringLiteral("Pause for 30 &Minutes"));
    addItem(file, QStringLiteral("FilePause1Hour"), QStringLiteral("Pause for 1 &Hour"));
    addItem(file, QStringLiteral("FilePauseUntilTomorrow"), QStringLiteral("Pause until &Tomorrow"));
    addItem(file, QStringLiteral("FileOptions"), QStringLiteral("&Options..."), {}, QAction::PreferencesRole);
    addItem(file, QStringLiteral("FileSeparator2"), QStringLiteral("-"));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")),
            QAction::QuitRole);
}

// Shared by both bars, which differ only in what they call the two separators.
void MenuBar::addEditMenu(const QString &firstSeparator, const QString &secondSeparator)
{
    QMenu *edit = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("EditUndo"), QStringLiteral("&Undo"),
            QKeySequence(QStringLiteral("Ctrl+Z")));
    addItem(edit, firstSeparator, QStringLiteral("-"));
    addItem(edit, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")));
    addItem(edit, QStringLiteral("EditCopy"), QStringLiteral("&Copy"),
            QKeySequence(QStringLiteral("Ctrl+C")));
    addItem(edit, QStringLiteral("EditPaste"), QStringLiteral("&Paste"),
            QKeySequence(QStringLiteral("Ctrl+V")));
    // Has no shortcut, so the Delete key stays with the control being typed in.
    addItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    addItem(edit, secondSeparator, QStringLiteral("-"));
    addItem(edit, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
            QKeySequence(QStringLiteral("Ctrl+A")));
}

void MenuBar1::Untitled1()
{
    addEditMenu(QStringLiteral("UntitledMenu1"), QStringLiteral("UntitledMenu0"));
#ifndef Q_OS_MACOS
    // The control panel has no text to edit; only a menu bar shared by every window needs this one.
    menu(QStringLiteral("EditMenu"))->menuAction()->setVisible(false);
#endif
}

void MenuBar1::Untitled2()
{
    QMenu *images = addNamedMenu(QStringLiteral("MessagesMenu"), QStringLiteral("&Images"));
    addItem(images, QStringLiteral("MessagesShow"), QStringLiteral("&Show Images"));
    addItem(images, QStringLiteral("MessagesWords"), QStringLiteral("&Words..."));
}

void MenuBar1::Untitled3()
{
    QMenu *update = addNamedMenu(QStringLiteral("CheckforUpdateMenu"), QStringLiteral("Check for &Update"));
    // On macOS Qt moves an AboutRole item into the application menu.
    update->menuAction()->setMenuRole(QAction::ApplicationSpecificRole);
    addItem(update, QStringLiteral("CheckforUpdateAbout"), QStringLiteral("&About..."), {},
            QAction::AboutRole);
    addItem(update, QStringLiteral("CheckforUpdateCheckNow"), QStringLiteral("Check &Now"));
}

void MenuBar1::Untitled4()
{
    QMenu *help = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("Qiv &Help"));
    addItem(help, QStringLiteral("HelpShow"), QStringLiteral("&Show Qiv Help"));
}

MenuBar2::MenuBar2(QWidget *parent) : MenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar2"));
    Untitled0();
    Untitled1();
}

void MenuBar2::Untitled0()
{
    QMenu *file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    // Same names as in MenuBar1, so one application handler can serve both bars.
    addItem(file, QStringLiteral("FilePrintHelp"), QStringLiteral("&Print Help"),
            QKeySequence(QStringLiteral("Ctrl+P")));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")),
            QAction::QuitRole);
}

void MenuBar2::Untitled1()
{
    addEditMenu(QStringLiteral("EditSeparator1"), QStringLiteral("EditSeparator2"));
}

void MenuCommands::registerAppHandler(const QString &name, Handler handler)
{
    // A second handler under the same name replaces the first.
    m_app.insert(name, std::move(handler));
}

void MenuCommands::registerWindowHandler(QWidget *window, const QString &name, Handler handler)
{
    // Tested before the line below creates the window's table, so the connection is made once per
    // window. Dropping the table with the window also keeps a later window at the same address
    // from inheriting its handlers.
    if (!m_windows.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
    m_windows[window].insert(name, std::move(handler));
}

bool MenuCommands::reachable(QWidget *window, const QString &name) const
{
    // Follows the same order as run, so that an item is enabled just when run would find something
    // to do.
    if (kEditItems.contains(name))
        return editCommand(name, false);
    return (m_windows.contains(window) && m_windows[window].contains(name)) || m_app.contains(name);
}

bool MenuCommands::run(QWidget *window, const QString &name)
{
    if (kEditItems.contains(name))
        return editCommand(name, true);
    // A plain lookup adds no table. An empty one left here would make registerWindowHandler skip
    // its connection to destroyed.
    const auto own = m_windows.constFind(window);
    if (own != m_windows.constEnd()) {
        const auto handler = own->constFind(name);
        // The window's handler wins and the application's is not called after it: with "FileQuit"
        // in both tables, only the window's runs.
        if (handler != own->constEnd()) {
            const Handler h = *handler; // the handler may close the window and drop its table
            h();
            return true;
        }
    }
    const auto app = m_app.constFind(name);
    if (app == m_app.constEnd())
        return false;
    // Copied for the same reason as above: the handler may change the table it was found in.
    const Handler h = *app;
    h();
    return true;
}

QAction *MenuCommands::addShortcut(QWidget *window, const QString &name, const QKeySequence &shortcut)
{
    // Owned by the window and not part of a bar, so updateEnabled leaves it alone and run decides
    // what happens when it is triggered.
    auto *action = new QAction(window);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    QPointer<QWidget> target(window);
    connect(action, &QAction::triggered, this, [this, target, name] {
        if (target)
            run(target, name);
    });
    window->addAction(action);
    return action;
}

void MenuCommands::updateEnabled(MenuBar *bar, QWidget *window) const
{
    const QList<QAction *> items = bar->findChildren<QAction *>();
    for (QAction *a : items) {
        // Actions without a name have no handler to look up and keep the state they have.
        if (!a->isSeparator() && !a->objectName().isEmpty() &&
            !a->objectName().endsWith(QLatin1String("Title")))
            a->setEnabled(reachable(window, a->objectName()));
    }
}

void MenuCommands::attach(MenuBar *bar, QWidget *window)
{
    // The guarded pointer turns null when the window is destroyed, and a bar that outlives it then
    // does nothing.
    QPointer<QWidget> target(window);
    const QList<QAction *> items = bar->findChildren<QAction *>();
    // Only items present now are connected, so the bar must be complete first. Attaching the same
    // bar twice would run each command twice.
    for (QAction *a : items) {
        if (a->isSeparator() || a->objectName().endsWith(QLatin1String("Title")))
            continue;
        connect(a, &QAction::triggered, this, [this, target, name = a->objectName()] {
            if (target)
                run(target, name);
        });
    }
    const QList<QMenu *> menus = bar->findChildren<QMenu *>();
    // Opening any one menu refreshes the items of the whole bar. Focus and selection change all
    // the time, so the Edit items are judged at that moment.
    for (QMenu *m : menus)
        connect(m, &QMenu::aboutToShow, this, [this, bar, target] {
            if (target)
                updateEnabled(bar, target);
        });
}

} // namespace vantrel
