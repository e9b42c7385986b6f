#include "TrayIcon.h"

#include "ui/AppIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

namespace vantrel {

TrayIcon::TrayIcon(std::function<PauseView()> view, QObject *parent)
    : QObject(parent), m_view(std::move(view))
{}

TrayIcon::~TrayIcon()
{
    m_icon.reset();
}

void TrayIcon::start()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_watch && bus.isConnected() && !bus.interface()->isServiceRegistered(watcher)) {
        const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
        if (!startable.isValid() || startable.value().contains(watcher)) {
            m_watch = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
            connect(m_watch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
                if (!m_icon)
                    start();
            });
            return;
        }
    }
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
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger)
            emit pauseToggled();
    });
    show(m_view());
    m_icon->show();
}

void TrayIcon::show(const PauseView &view)
{
    if (!m_icon)
        return;
    m_icon->setIcon(appIcon(view.userPaused));
    m_icon->setToolTip(view.toolTip());
    m_pause->setText(view.action());
}

} // namespace vantrel
