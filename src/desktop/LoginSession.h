#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace vantrel {

// logind on the system bus: whether this session is locked (LockedHint, which it announces), and
// whether a program blocks the session from going idle (BlockInhibited holding "idle", which it does
// not announce, so it is asked again whenever `refresh` is called).
class LoginSession : public QObject
{
    Q_OBJECT
public:
    explicit LoginSession(QDBusConnection bus, QObject *parent = nullptr);

    bool locked() const { return m_locked; }
    bool idleBlocked() const { return m_idleBlocked; }
    // Asks again what logind does not announce; the answer counts from when it comes.
    void refresh();

signals:
    void lockStarted();

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated);

private:
    void watch(const QString &sessionPath);
    void setLocked(bool locked);

    QDBusConnection m_bus;
    bool m_locked = false;
    bool m_idleBlocked = false;
    bool m_asking = false;
};

} // namespace vantrel
