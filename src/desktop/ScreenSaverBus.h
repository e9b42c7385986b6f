#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

class QDBusMessage;

namespace vantrel {

class BusNames;

// The desktops' screen savers on the session bus (freedesktop, GNOME, Xfce, Cinnamon, MATE): each
// says when it starts and ends, and is asked when it comes onto the bus and at every `refresh`. One
// that leaves the bus (crashed, killed, restarting) is no longer active.
class ScreenSaverBus : public QObject
{
    Q_OBJECT
public:
    explicit ScreenSaverBus(QDBusConnection bus, QObject *parent = nullptr);
    ~ScreenSaverBus() override;

    // Whether any of them is active now, as far as their last word goes.
    bool active() const;
    // The services listened to, and those of them on the bus here that answered.
    static QStringList services();
    QStringList present() const;
    // Asks again those on the bus; the answers count from when they come.
    void refresh();

signals:
    void started();

private slots:
    void activeChanged(bool active, const QDBusMessage &message);

private:
    void ask(const QString &service);
    void set(const QString &service, bool active);

    QDBusConnection m_bus;
    BusNames *m_names = nullptr;
    QHash<QString, bool> m_active; // by interface, which is the service's name; only those on the bus
    QSet<QString> m_asking;
    QSet<QString> m_again;
    QSet<QString> m_overtaken; // heard from while a question was on its way: its answer is older
};

} // namespace vantrel
