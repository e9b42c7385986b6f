#pragma once

#include "core/PauseController.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace vantrel {

// The icon in the desktop's tray, with its menu: it shows the pause and asks for what its items and a
// click say.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // `view` is read when the icon is made; later views come through show().
    explicit TrayIcon(std::function<PauseView()> view, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Made whether or not the desktop has a tray now: Qt puts the icon there when a tray appears later,
    // as one does when the panel starts after Vantrel at login. But Qt asks the status-notifier watcher
    // in a way that has the bus start it where its service file is installed: then the icon waits until
    // the watcher runs.
    void start();
    void show(const PauseView &view);
    // Null until made; read by the tests, which have no tray to look at.
    const QSystemTrayIcon *icon() const { return m_icon.get(); }

signals:
    void pauseToggled();
    // One of the timed pauses, by the name of its menu command.
    void commandChosen(const QString &name);
    void controlPanelWanted();
    void quitWanted();

private:
    void make();

    std::function<PauseView()> m_view;
    QDBusServiceWatcher *m_watch = nullptr; // while the icon waits for the watcher
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon; // after the menu, so that it goes before the menu it shows
    QAction *m_pause = nullptr;
};

} // namespace vantrel
