#include "ScreenSaverBus.h"

#include "BusNames.h"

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

ScreenSaverBus::ScreenSaverBus(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    for (const QString &service : services()) {
        // Tied to the service's name, so only the screen saver itself is heard.
        m_bus.connect(service, pathOf(service), service, QStringLiteral("ActiveChanged"), this,
                      SLOT(activeChanged(bool, QDBusMessage)));
    }
    m_names = new BusNames(m_bus, services(), this);
    connect(m_names, &BusNames::appeared, this, &ScreenSaverBus::ask);
    connect(m_names, &BusNames::vanished, this, [this](const QString &service) {
        m_active.remove(service);
        m_again.remove(service);
    });
}

ScreenSaverBus::~ScreenSaverBus() = default;

bool ScreenSaverBus::active() const
{
    for (const bool on : m_active)
        if (on)
            return true;
    return false;
}

QStringList ScreenSaverBus::present() const
{
    QStringList answered;
    if (m_names)
        for (const QString &service : m_names->ownedNames())
            if (m_active.contains(service))
                answered << service;
    return answered;
}

void ScreenSaverBus::refresh()
{
    if (m_names)
        for (const QString &service : m_names->ownedNames())
            ask(service);
}

void ScreenSaverBus::ask(const QString &service)
{
    // One question at a time to each: one that is slow to answer is not asked again and again. One
    // that comes back onto the bus meanwhile is asked once more when the answer comes.
    if (m_asking.contains(service)) {
        m_again.insert(service);
        return;
    }
    m_asking.insert(service);
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busQuestion(service, pathOf(service), service, QStringLiteral("GetActive"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher *w) {
        m_asking.remove(service);
        const QDBusPendingReply<bool> reply = *w;
        // An answer from an owner that has gone since is no word on the one there now, and one
        // overtaken by the saver's own signal is older than what it said there.
        if (!m_overtaken.remove(service) && reply.isValid() && m_names->owned(service))
            set(service, reply.value());
        w->deleteLater();
        if (m_again.remove(service))
            ask(service);
    });
}

void ScreenSaverBus::activeChanged(bool active, const QDBusMessage &message)
{
    if (m_names && m_names->owned(message.interface())) {
        if (m_asking.contains(message.interface()))
            m_overtaken.insert(message.interface());
        set(message.interface(), active);
    }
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
