#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <functional>

namespace vantrel {

// A menu bar whose items are known by name.
class MenuBar : public QMenuBar
{
    Q_OBJECT
public:
    using QMenuBar::QMenuBar;
    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;

protected:
    QMenu *addNamedMenu(const QString &name, const QString &text);
    QAction *addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut = {},
                     QAction::MenuRole role = QAction::NoRole);
    // The standard Edit menu; the two bars name its separators differently.
    void addEditMenu(const QString &firstSeparator, const QString &secondSeparator);
};

// The control panel's menu bar, and the program's default one.
class MenuBar1 : public MenuBar
{
    Q_OBJECT
public:
    explicit MenuBar1(QWidget *parent = nullptr);

private:
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
};

// The help window's menu bar.
class MenuBar2 : public MenuBar
{
    Q_OBJECT
public:
    explicit MenuBar2(QWidget *parent = nullptr);

private:
    void Untitled0();
    void Untitled1();
};

// Menu commands run by name: the handler the window registered for that name, or else the
// program's own. The Edit items act on the focused text field.
class MenuCommands : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    void registerAppHandler(const QString &name, Handler handler);
    void registerWindowHandler(QWidget *window, const QString &name, Handler handler);

    // Connects every item of `bar` to run its command for `window`, and keeps the items' enabled state
    // up to date each time a menu opens.
    void attach(MenuBar *bar, QWidget *window);

    // False when no handler can be reached from `window`.
    bool run(QWidget *window, const QString &name);
    // For a window without a menu bar: its keyboard shortcut for `name` (Print Help: Ctrl+P).
    QAction *addShortcut(QWidget *window, const QString &name, const QKeySequence &shortcut);
    bool reachable(QWidget *window, const QString &name) const;
    void updateEnabled(MenuBar *bar, QWidget *window) const;

private:
    QHash<QString, Handler> m_app;
    QHash<QWidget *, QHash<QString, Handler>> m_windows;
};

} // namespace vantrel
