#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>

class QDBusServiceWatcher;

namespace vantrel {

// A question to a desktop's service that must never start it: the bus would otherwise launch any
// service whose file is installed (another desktop's screen saver, which then blanks and locks).
QDBusMessage busQuestion(const QString &service, const QString &path, const QString &interface,
                         const QString &method);

// Which of some well-known names on a bus have an owner, followed as owners come and go (a service
// that crashes, is killed or restarts). Only the bus itself is asked, so nothing is ever started.
class BusNames : public QObject
{
    Q_OBJECT
public:
    BusNames(const QDBusConnection &bus, const QStringList &names, QObject *parent = nullptr);

    bool owned(const QString &name) const { return m_owners.contains(name); }
    // The owned ones, in the order given.
    QStringList ownedNames() const;

signals:
    // Also for a name owned at the start, once the bus has said so. A new owner in place of an old
    // one is told as the old one's going and the new one's coming.
    void appeared(const QString &name);
    void vanished(const QString &name);

private:
    void ownerIs(const QString &name, const QString &owner);

    QStringList m_names;
    QHash<QString, QString> m_owners; // by name: its unique connection name
    QDBusServiceWatcher *m_watcher = nullptr;
};

} // namespace vantrel
