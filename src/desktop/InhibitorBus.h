#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

class QDBusMessage;

namespace vantrel {

class BusNames;

// Programs that keep the screen awake (a presentation, a video call, a film) hold an inhibitor, which
// desktops show on the session bus: GNOME's and MATE's session managers (IsInhibited for idle,
// InhibitorAdded/Removed), and KDE's and Xfce's power management (HasInhibit, HasInhibitChanged, which
// Xfce's never sends). Each is asked when it comes onto the bus and again at every `refresh`.
class InhibitorBus : public QObject
{
    Q_OBJECT
public:
    explicit InhibitorBus(QDBusConnection bus, QObject *parent = nullptr);
    ~InhibitorBus() override;

    bool held() const;
    // The services on the bus here that answered.
    QStringList present() const;
    // The services listened to.
    static QStringList services();
    // Asks again those on the bus; the answers count from when they come.
    void refresh();

private slots:
    // The inhibitor's path is of no use: whether any is held is asked again.
    void sessionInhibitorsChanged(const QDBusMessage &message);
    void hasInhibitChanged(const QDBusMessage &message);

private:
    void ask(const QString &service);

    QDBusConnection m_bus;
    BusNames *m_names = nullptr;
    QHash<QString, bool> m_held; // by service; only those on the bus that answered
    QSet<QString> m_asking;
    QSet<QString> m_again; // asked while a question was on its way
};

} // namespace vantrel
