#include "InhibitorBus.h"

#include "BusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantrel {

namespace {

struct Source
{
    QString service, path, interface, method;
    bool session; // a session manager: IsInhibited(idle), InhibitorAdded/Removed
};

const QString kInhibit = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
const QString kInhibitPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
// The session managers' flag for "the session must not go idle".
constexpr quint32 kInhibitIdle = 8;

const QList<Source> &sources()
{
    static const QList<Source> all{
        {QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
         QStringLiteral("org.gnome.SessionManager"), QStringLiteral("IsInhibited"), true},
        {QStringLiteral("org.mate.SessionManager"), QStringLiteral("/org/mate/SessionManager"),
         QStringLiteral("org.mate.SessionManager"), QStringLiteral("IsInhibited"), true},
        // KDE owns the interface's own name; Xfce's power manager the shorter one.
        {kInhibit, kInhibitPath, kInhibit, QStringLiteral("HasInhibit"), false},
        {QStringLiteral("org.freedesktop.PowerManagement"), kInhibitPath, kInhibit,
         QStringLiteral("HasInhibit"), false},
    };
    return all;
}

const Source *sourceOf(const QString &service)
{
    for (const Source &s : sources())
        if (s.service == service)
            return &s;
    return nullptr;
}

} // namespace

QStringList InhibitorBus::services()
{
    QStringList names;
    for (const Source &s : sources())
        names << s.service;
    return names;
}

InhibitorBus::InhibitorBus(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    for (const Source &s : sources()) {
        if (s.session) {
            for (const QString &signal :
                 {QStringLiteral("InhibitorAdded"), QStringLiteral("InhibitorRemoved")})
                m_bus.connect(s.service, s.path, s.interface, signal, this,
                              SLOT(sessionInhibitorsChanged(QDBusMessage)));
        } else {
            m_bus.connect(s.service, s.path, s.interface, QStringLiteral("HasInhibitChanged"), this,
                          SLOT(hasInhibitChanged(QDBusMessage)));
        }
    }
    m_names = new BusNames(m_bus, services(), this);
    connect(m_names, &BusNames::appeared, this, &InhibitorBus::ask);
    // A program's inhibitor goes with the service that held it.
    connect(m_names, &BusNames::vanished, this, [this](const QString &service) {
        m_held.remove(service);
        m_again.remove(service);
    });
}

InhibitorBus::~InhibitorBus() = default;

bool InhibitorBus::held() const
{
    for (const bool on : m_held)
        if (on)
            return true;
    return false;
}

QStringList InhibitorBus::present() const
{
    QStringList answered;
    if (m_names)
        for (const QString &service : m_names->ownedNames())
            if (m_held.contains(service))
                answered << service;
    return answered;
}

void InhibitorBus::refresh()
{
    if (m_names)
        for (const QString &service : m_names->ownedNames())
            ask(service);
}

void InhibitorBus::sessionInhibitorsChanged(const QDBusMessage &message)
{
    // Each session manager's interface is named as its service.
    if (m_names && m_names->owned(message.interface()))
        ask(message.interface());
}

void InhibitorBus::hasInhibitChanged(const QDBusMessage &)
{
    // Both names may be one power manager's or two programs': each is asked.
    for (const Source &s : sources())
        if (!s.session && m_names && m_names->owned(s.service))
            ask(s.service);
}

void InhibitorBus::ask(const QString &service)
{
    const Source *s = sourceOf(service);
    if (!s)
        return;
    // One question at a time to each: one that is slow to answer is not asked again and again. What
    // changed while it was asked is asked once more when the answer comes.
    if (m_asking.contains(service)) {
        m_again.insert(service);
        return;
    }
    m_asking.insert(service);
    QDBusMessage question = busQuestion(s->service, s->path, s->interface, s->method);
    if (s->session)
        question << kInhibitIdle;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher *w) {
        m_asking.remove(service);
        const QDBusPendingReply<bool> reply = *w;
        if (reply.isValid() && m_names->owned(service))
            m_held.insert(service, reply.value());
        w->deleteLater();
        if (m_again.remove(service))
            ask(service);
    });
}

} // namespace vantrel
