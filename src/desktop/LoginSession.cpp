#include "LoginSession.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <unistd.h>

namespace vantrel {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LoginSession::LoginSession(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    const QDBusPendingCall call = m_bus.asyncCall(
        QDBusMessage::createMethodCall(kLogin, kLoginPath, kLogin + QStringLiteral(".Manager"),
                                       QStringLiteral("GetSessionByPID"))
        << quint32(::getpid()));
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isValid())
            watch(reply.value().path());
        w->deleteLater();
    });
    refresh();
}

void LoginSession::watch(const QString &sessionPath)
{
    m_bus.connect(kLogin, sessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get =
        QDBusMessage::createMethodCall(kLogin, sessionPath, kProperties, QStringLiteral("Get"));
    get << kLogin + QStringLiteral(".Session") << QStringLiteral("LockedHint");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            setLocked(reply.value().variant().toBool());
        w->deleteLater();
    });
}

void LoginSession::refresh()
{
    // One question at a time: a logind that is slow to answer is not asked again and again.
    if (!m_bus.isConnected() || m_asking)
        return;
    m_asking = true;
    QDBusMessage get = QDBusMessage::createMethodCall(kLogin, kLoginPath, kProperties, QStringLiteral("Get"));
    get << kLogin + QStringLiteral(".Manager") << QStringLiteral("BlockInhibited");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        m_asking = false;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            m_idleBlocked =
                reply.value().variant().toString().split(QLatin1Char(':')).contains(QStringLiteral("idle"));
        w->deleteLater();
    });
}

void LoginSession::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                     const QStringList &)
{
    if (interface == kLogin + QStringLiteral(".Session") && changed.contains(QStringLiteral("LockedHint")))
        setLocked(changed.value(QStringLiteral("LockedHint")).toBool());
}

void LoginSession::setLocked(bool locked)
{
    const bool before = m_locked;
    m_locked = locked;
    if (locked && !before)
        emit lockStarted();
}

} // namespace vantrel
