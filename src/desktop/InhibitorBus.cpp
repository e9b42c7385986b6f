/*
 * Keeps two flags that tell whether a program holds the screen awake: one from GNOME's session
 * manager, and one shared by two power management services. The constructor subscribes to the
 * change signals and asks for the present state; later signals keep the flags current, and held()
 * is true when either is set. GNOME's signals only prompt a new question, while HasInhibitChanged
 * carries the new value itself.
 */
#include "InhibitorBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantrel {

namespace {

const QString kGnome = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
// GNOME's flag for "the session must not go idle".
constexpr quint32 kInhibitIdle = 8;
const QString kInhibit = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
const QString kInhibitPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
// KDE owns the interface's own name; Xfce's power manager the shorter one.
const QStringList kInhibitServices = {kInhibit, QStringLiteral("org.freedesktop.PowerManagement")};

} // namespace

InhibitorBus::InhibitorBus(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the first question, so that a change made while the answer is on its way
    // still leads to another question.
    for (const QString &signal : {QStringLiteral("InhibitorAdded"), QStringLiteral("InhibitorRemoved")})
        m_bus.connect(kGnome, kGnomePath, kGnome, signal, this, SLOT(gnomeInhibitorsChanged(QDBusMessage)));
    askGnome();
    for (const QString &service : kInhibitServices) {
        m_bus.connect(service, kInhibitPath, kInhibit, QStringLiteral("HasInhibitChanged"), this,
                      SLOT(hasInhibitChanged(bool)));
        askPowerManagement(service);
    }
}

bool InhibitorBus::held() const
{
    return m_gnome || m_powerManagement;
}

void InhibitorBus::gnomeInhibitorsChanged(const QDBusMessage &)
{
    askGnome();
}

void InhibitorBus::hasInhibitChanged(bool held)
{
    m_powerManagement = held;
}

void InhibitorBus::askGnome()
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kGnome, kGnomePath, kGnome, QStringLiteral("IsInhibited"));
    // The constant is a quint32 so that it is sent as the unsigned 32-bit argument the method
    // takes; a plain int would give the call another signature.
    ask << kInhibitIdle;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<bool> reply = *w;
        if (reply.isValid()) {
            m_gnome = reply.value();
            // This question is repeated at every signal, so the name is added only the first time.
            if (!m_present.contains(kGnome))
                m_present << kGnome;
        }
        w->deleteLater();
    });
}

void InhibitorBus::askPowerManagement(const QString &service)
{
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage::createMethodCall(
                                        service, kInhibitPath, kInhibit, QStringLiteral("HasInhibit"))),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<bool> reply = *w;
        if (reply.isValid()) {
            // Only a valid reply may write the shared flag: when one service says true and the
            // other is absent, the absent one's error must not turn it back to false.
            m_powerManagement = reply.value();
            m_present << service;
        }
        w->deleteLater();
    });
}

} // namespace vantrel
