#include "BusNames.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace vantrel {

QDBusMessage busQuestion(const QString &service, const QString &path, const QString &interface,
                         const QString &method)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setAutoStartService(false);
    return m;
}

BusNames::BusNames(const QDBusConnection &bus, const QStringList &names, QObject *parent)
    : QObject(parent), m_names(names)
{
    if (!bus.isConnected())
        return;
    // Watched before the bus is asked, so that no change falls between the answer and the watch.
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher->setWatchedServices(names);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &name, const QString &, const QString &owner) { ownerIs(name, owner); });
    for (const QString &name : names) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        ask << name;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<QString> reply = *w;
            // No owner is an error answer; the watch tells of one that comes later.
            if (reply.isValid())
                ownerIs(name, reply.value());
            w->deleteLater();
        });
    }
}

QStringList BusNames::ownedNames() const
{
    QStringList owned;
    for (const QString &name : m_names)
        if (m_owners.contains(name))
            owned << name;
    return owned;
}

void BusNames::ownerIs(const QString &name, const QString &owner)
{
    const QString before = m_owners.value(name);
    if (owner == before)
        return;
    if (!before.isEmpty()) {
        m_owners.remove(name);
        emit vanished(name);
    }
    if (!owner.isEmpty()) {
        m_owners.insert(name, owner);
        emit appeared(name);
    }
}

} // namespace vantrel
