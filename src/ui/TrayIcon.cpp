/*
 * Shows a tray icon with a menu and turns clicks into signals, leaving the pausing and quitting to
 * whoever is connected. start either makes the icon at once or waits for the status-notifier
 * watcher on the session bus, and may be entered again from the watch or from a late reply. make
 * builds the menu and the icon and fills them from m_view; after that, show keeps them current.
 */
#include "TrayIcon.h"

#include "ui/AppIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

namespace vantrel {

// The function is kept and called when the icon is made, perhaps much later, so what it reads must
// still exist then.
TrayIcon::TrayIcon(std::function<PauseView()> view, QObject *parent)
    : QObject(parent), m_view(std::move(view))
{}

// Defined here, where the menu and icon types that the header only declares are complete, as
// unique_ptr needs to delete them.
TrayIcon::~TrayIcon() = default;

void TrayIcon::start()
{
    // The signal and the late reply can both lead here; the second finds the icon made and does
    // nothing.
    if (m_icon)
        return;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_watch && bus.isConnected()) {
        // Watched before it is asked for: a watcher that starts between the question and the watch
        // would otherwise never be heard.
        m_watch = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watch, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::start);
        if (!bus.interface()->isServiceRegistered(watcher)) {
            const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
            // Waits only if the bus could start the watcher, or would not say; otherwise the icon
            // is made now.
            if (!startable.isValid() || startable.value().contains(watcher)) {
                // Asked once more when the watch surely stands, for one that started meanwhile.
                QDBusPendingCallWatcher *again = new QDBusPendingCallWatcher(
                    bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), watcher), this);
                connect(again, &QDBusPendingCallWatcher::finished, this,
                        [this](QDBusPendingCallWatcher *call) {
                            call->deleteLater();
                            // A failed call reads as false, so the wait goes on.
                            if (QDBusPendingReply<bool>(*call).value())
                                start();
                        });
                return;
            }
        }
    }
    if (m_watch)
        m_watch->deleteLater(); // perhaps in its own signal
    m_watch = nullptr;
    make();
}

void TrayIcon::make()
{
    m_menu = std::make_unique<QMenu>();
    m_pause = m_menu->addAction(QStringLiteral("P&ause Flashing"), this, &TrayIcon::pauseToggled);
    for (const auto &[text, command] :
         {std::pair{QStringLiteral("Pause for 30 &Minutes"), QStringLiteral("FilePause30Minutes")},
          std::pair{QStringLiteral("Pause for 1 &Hour"), QStringLiteral("FilePause1Hour")},
          std::pair{QStringLiteral("Pause until &Tomorrow"), QStringLiteral("FilePauseUntilTomorrow")}})
        m_menu->addAction(text, this, [this, name = command] { emit commandChosen(name); });
    m_menu->addAction(QStringLiteral("&Show Control Panel"), this, &TrayIcon::controlPanelWanted);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("&Quit"), this, &TrayIcon::quitWanted);
    m_icon = std::make_unique<QSystemTrayIcon>(appIcon(false));
    // The icon does not take ownership of the menu.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger)
            emit pauseToggled();
    });
    // Replaces the provisional pause text and sets the tooltip before the icon appears; it needs
    // m_icon and m_pause to be set already.
    show(m_view());
    m_icon->show();
}

// A view that comes before the icon exists can be dropped, since make asks m_view for the current
// one.
void TrayIcon::show(const PauseView &view)
{
    if (!m_icon)
        return;
    m_icon->setIcon(appIcon(view.userPaused));
    m_icon->setToolTip(view.toolTip());
    m_pause->setText(view.action());
}

} // namespace vantrel
