#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>

class QDBusMessage;

namespace vantrel {

// The desktops' screen savers on the session bus (freedesktop, GNOME, Xfce, Cinnamon, MATE): each
// says when it starts and ends, and is asked once at the start.
class ScreenSaverBus : public QObject
{
    Q_OBJECT
public:
    explicit ScreenSaverBus(QDBusConnection bus, QObject *parent = nullptr);

    // Whether any of them is active now, as far as their last word goes.
    bool active() const;
    // The services listened to, and those of them that answered here.
    static QStringList services();
    QStringList present() const { return m_present; }

signals:
    void started();

private slots:
    void activeChanged(bool active, const QDBusMessage &message);

private:
    void set(const QString &service, bool active);
    QHash<QString, bool> m_active; // by interface, which is the service's name
    QStringList m_present;
};

} // namespace vantrel
