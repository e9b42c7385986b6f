#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace vantrel {

// Programs that keep the screen awake (a presentation, a video call, a film) hold an inhibitor, which
// desktops show on the session bus: GNOME's session manager (IsInhibited for idle,
// InhibitorAdded/Removed), and KDE's and Xfce's power management (HasInhibit, HasInhibitChanged).
class InhibitorBus : public QObject
{
    Q_OBJECT
public:
    explicit InhibitorBus(QDBusConnection bus, QObject *parent = nullptr);

    bool held() const;
    // The services that answered here.
    QStringList present() const { return m_present; }

private slots:
    // The inhibitor's path is of no use: whether any is held is asked again.
    void gnomeInhibitorsChanged(const QDBusMessage &message);
    void hasInhibitChanged(bool held);

private:
    void askGnome();
    void askPowerManagement(const QString &service);

    QDBusConnection m_bus;
    bool m_gnome = false;
    bool m_powerManagement = false; // one desktop's power manager runs at a time
    QStringList m_present;
};

} // namespace vantrel
