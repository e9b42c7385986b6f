/*
 * Listens to five screen saver services on the session bus and remembers for each whether it is
 * active. For every service the constructor first subscribes to ActiveChanged and then asks
 * GetActive once; the signal and the reply both end in set(), which emits started() when that
 * service turns from inactive to active.
 */
#include "ScreenSaverBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantrel {

namespace {

// org.<desktop>.ScreenSaver at /org/<desktop>/ScreenSaver, with GetActive and ActiveChanged.
const char *const kDesktops[] = {"freedesktop", "gnome", "xfce", "cinnamon", "mate"};

QString pathOf(const QString &service)
{
    // org.gnome.ScreenSaver becomes /org/gnome/ScreenSaver. The copy is needed because replace()
    // changes the string it is called on.
    return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

QStringList ScreenSaverBus::services()
{
    QStringList names;
    for (const char *desktop : kDesktops)
        names << QStringLiteral("org.%1.ScreenSaver").arg(QLatin1String(desktop));
    return names;
}

ScreenSaverBus::ScreenSaverBus(QDBusConnection bus, QObject *parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    for (const QString &service : services()) {
        // Tied to the service's name, so only the screen saver itself is heard.
        bus.connect(service, pathOf(service), service, QStringLiteral("ActiveChanged"), this,
                    SLOT(activeChanged(bool, QDBusMessage)));
        const QDBusPendingCall call = bus.asyncCall(
            QDBusMessage::createMethodCall(service, pathOf(service), service, QStringLiteral("GetActive")));
        auto *watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, service](QDBusPendingCallWatcher *w) {
                    // A service that is absent answers with an error and is not listed as present,
                    // but the subscription to its signal stays.
                    const QDBusPendingReply<bool> reply = *w;
                    if (reply.isValid()) {
                        m_present << service;
                        set(service, reply.value());
                    }
                    w->deleteLater();
                });
    }
}

bool ScreenSaverBus::active() const
{
    for (const bool on : m_active)
        if (on)
            return true;
    return false;
}

void ScreenSaverBus::activeChanged(bool active, const QDBusMessage &message)
{
    set(message.interface(), active);
}

void ScreenSaverBus::set(const QString &service, bool active)
{
    // A service not heard from yet counts as inactive, so a saver already running at the start is
    // announced too. The comparison is made for each service alone: two that start one after the
    // other emit started() twice.
    const bool before = m_active.value(service);
    m_active.insert(service, active);
    if (active && !before)
        emit started();
}

} // namespace vantrel
