/*
 * Keeps a local copy of what logind says about this process's session, so that the getters answer
 * at once without a bus call. When logind comes onto the bus, the session's path is looked up by
 * process id, and `watch` then subscribes to its changes and asks for the lock's current state.
 * The lock is kept up to date by signals, while idleness and the idle block change only through
 * answers to `refresh`, so a caller reads the values of an earlier question.
 */
#include "LoginSession.h"

#include "BusNames.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <ctime>
#include <unistd.h>

namespace vantrel {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LoginSession::LoginSession(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // Without a connection `m_names` stays null, which `refresh` checks before it asks anything.
    if (!m_bus.isConnected())
        return;
    m_names = new BusNames(m_bus, {kLogin}, this);
    connect(m_names, &BusNames::appeared, this, &LoginSession::findSession);
    // What a logind that has gone said is no word on the session now.
    connect(m_names, &BusNames::vanished, this, [this] {
        // An empty path makes `present` false and keeps `refresh` from asking for the session's
        // properties until a new path is found. The lock is cleared without a signal, as only its
        // start is announced.
        m_session.clear();
        m_locked = false;
        m_idleHint = -1;
        m_idleBlocked = false;
    });
}

void LoginSession::findSession()
{
    const QDBusPendingCall call =
        m_bus.asyncCall(busQuestion(kLogin, kLoginPath, kLogin + QStringLiteral(".Manager"),
                                    QStringLiteral("GetSessionByPID"))
                        << quint32(::getpid()));
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // The answer may come after logind has left the bus; its path must not bring back a
        // session that was just cleared.
        if (reply.isValid() && m_names->owned(kLogin))
            watch(reply.value().path());
        w->deleteLater();
    });
    // While the session's path is still on its way, this asks only for BlockInhibited; IdleHint
    // waits for a later call.
    refresh();
}

void LoginSession::watch(const QString &sessionPath)
{
    m_session = sessionPath;
    // Subscribed before LockedHint is asked for, so a lock that falls between the two is still
    // heard.
    m_bus.connect(kLogin, sessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get = busQuestion(kLogin, sessionPath, kProperties, QStringLiteral("Get"));
    get << kLogin + QStringLiteral(".Session") << QStringLiteral("LockedHint");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            setLocked(reply.value().variant().toBool());
        w->deleteLater();
    });
}

qint64 LoginSession::idleMs() const
{
    if (m_idleHint < 0)
        return -1;
    if (m_idleHint == 0)
        return 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const quint64 nowUs = quint64(now.tv_sec) * 1'000'000 + quint64(now.tv_nsec) / 1000;
    // With now at 5,250,000 µs and idle since 2,000,000 µs, this gives 3250 ms. The comparison
    // keeps the unsigned subtraction from wrapping when the start is not in the past.
    return nowUs > m_idleSinceUs ? qint64((nowUs - m_idleSinceUs) / 1000) : 0;
}

void LoginSession::refresh()
{
    if (!m_session.isEmpty() && !m_askingIdle) {
        m_askingIdle = true;
        QDBusMessage all = busQuestion(kLogin, m_session, kProperties, QStringLiteral("GetAll"));
        all << kLogin + QStringLiteral(".Session");
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(all), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            // Cleared on an error too, or one failed question would end all later ones.
            m_askingIdle = false;
            const QDBusPendingReply<QVariantMap> reply = *w;
            if (reply.isValid() && reply.value().contains(QStringLiteral("IdleHint"))) {
                m_idleHint = reply.value().value(QStringLiteral("IdleHint")).toBool() ? 1 : 0;
                m_idleSinceUs = reply.value().value(QStringLiteral("IdleSinceHintMonotonic")).toULongLong();
            }
            w->deleteLater();
        });
    }
    // One question at a time: a logind that is slow to answer is not asked again and again.
    if (!m_names || !m_names->owned(kLogin) || m_asking)
        return;
    m_asking = true;
    QDBusMessage get = busQuestion(kLogin, kLoginPath, kProperties, QStringLiteral("Get"));
    get << kLogin + QStringLiteral(".Manager") << QStringLiteral("BlockInhibited");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        m_asking = false;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // Whole entries are compared: "sleep:idle" blocks, "sleep:shutdown" does not. A failed
        // answer leaves the last value standing.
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
    // Only the step from unlocked to locked is told, so the first answer and a signal saying the
    // same give one `lockStarted`. `m_locked` is already set when receivers run.
    if (locked && !before)
        emit lockStarted();
}

} // namespace vantrel
