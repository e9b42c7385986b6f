#include "BusIdle.h"

#include "BusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantrel {

BusIdle::BusIdle(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_sources{{QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                         QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                                         QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                                         QStringLiteral("GetIdletime")},
                                                        {QStringLiteral("org.freedesktop.ScreenSaver"),
                                                         QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         QStringLiteral("org.freedesktop.ScreenSaver"),
                                                         QStringLiteral("GetSessionIdleTime")}}
{
    if (!m_bus.isConnected())
        return;
    QStringList names;
    for (const Source &s : m_sources)
        names << s.service;
    m_names = new BusNames(m_bus, names, this);
    connect(m_names, &BusNames::appeared, this, [this](const QString &service) {
        for (Source &s : m_sources)
            if (s.service == service)
                ask(s);
    });
    connect(m_names, &BusNames::vanished, this, [this](const QString &service) {
        for (Source &s : m_sources)
            if (s.service == service)
                s.ms = -1;
    });
}

qint64 BusIdle::idleMs() const
{
    for (const Source &s : m_sources)
        if (s.ms >= 0)
            return s.ms;
    return -1;
}

QString BusIdle::source() const
{
    for (const Source &s : m_sources)
        if (s.ms >= 0)
            return s.service + QLatin1Char('.') + s.method;
    return {};
}

void BusIdle::refresh()
{
    if (!m_names)
        return;
    for (Source &s : m_sources)
        if (m_names->owned(s.service))
            ask(s);
}

void BusIdle::ask(Source &source)
{
    // One question at a time to each.
    if (source.asking)
        return;
    source.asking = true;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busQuestion(source.service, source.path, source.interface, source.method)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, &source](QDBusPendingCallWatcher *w) {
        source.asking = false;
        const QDBusMessage reply = w->reply();
        // Mutter answers an unsigned 64-bit count, KDE a 32-bit one; both in milliseconds.
        const QVariant value =
            reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
        bool ok = false;
        const qint64 ms = value.toLongLong(&ok);
        source.ms = ok && ms >= 0 && m_names->owned(source.service) ? ms : -1;
        w->deleteLater();
    });
}

} // namespace vantrel
