/*
 * Polls two session bus services for the user's idle time and keeps the last answer of each. The
 * constructor asks both once; after that each refresh() sends new asynchronous questions, and
 * idleMs() and source() read what has arrived. The order of m_sources is the order of preference,
 * and both readers walk it the same way, so the name and the number belong together.
 */
#include "BusIdle.h"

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
    refresh();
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
    if (!m_bus.isConnected())
        return;
    for (Source &s : m_sources)
        ask(s);
}

void BusIdle::ask(Source &source)
{
    // One question at a time to each.
    if (source.asking)
        return;
    source.asking = true;
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage::createMethodCall(
                                        source.service, source.path, source.interface, source.method)),
                                    this);
    // The lambda holds a reference into m_sources, which is an array member and so stays in place
    // as long as this object. With this object as the connection's context, no answer is handled
    // after it is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [&source](QDBusPendingCallWatcher *w) {
        source.asking = false;
        const QDBusMessage reply = w->reply();
        // Mutter answers an unsigned 64-bit count, KDE a 32-bit one; both in milliseconds.
        const QVariant value =
            reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
        // An error reply leaves an invalid QVariant, whose conversion fails: the source goes back
        // to -1 and the readers pass on to the next one.
        bool ok = false;
        const qint64 ms = value.toLongLong(&ok);
        source.ms = ok && ms >= 0 ? ms : -1;
        w->deleteLater();
    });
}

} // namespace vantrel
