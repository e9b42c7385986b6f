#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace vantrel {

class BusNames;

// logind on the system bus: whether this session is locked (LockedHint, which it announces), and
// whether a program blocks the session from going idle (BlockInhibited holding "idle", which it does
// not announce, so it is asked again whenever `refresh` is called).
class LoginSession : public QObject
{
    Q_OBJECT
public:
    explicit LoginSession(QDBusConnection bus, QObject *parent = nullptr);

    // Whether logind knows this process's session.
    bool present() const { return !m_session.isEmpty(); }
    bool locked() const { return m_locked; }
    bool idleBlocked() const { return m_idleBlocked; }
    // The desktop's word to logind on idleness (IdleHint, since IdleSinceHintMonotonic): how long, 0
    // while it says not idle, -1 when it says nothing.
    qint64 idleMs() const;
    // Asks again what logind does not announce; the answer counts from when it comes.
    void refresh();

signals:
    void lockStarted();

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated);

private:
    void findSession();
    void watch(const QString &sessionPath);
    void setLocked(bool locked);

    QDBusConnection m_bus;
    BusNames *m_names = nullptr;
    QString m_session;
    bool m_locked = false;
    int m_idleHint = -1;       // -1 unknown, else 0 or 1
    quint64 m_idleSinceUs = 0; // CLOCK_MONOTONIC
    bool m_askingIdle = false;
    bool m_idleBlocked = false;
    bool m_asking = false;
};

} // namespace vantrel
