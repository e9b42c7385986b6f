#pragma once

#include <QDBusConnection>
#include <QObject>

namespace vantrel {

class BusNames;

// How long nobody has touched anything, where only a service on the session bus tells: GNOME's
// org.gnome.Mutter.IdleMonitor (GNOME on Wayland), else KDE's org.freedesktop.ScreenSaver
// GetSessionIdleTime. Neither announces it: those on the bus are asked again at every `refresh`.
class BusIdle : public QObject
{
    Q_OBJECT
public:
    explicit BusIdle(QDBusConnection bus, QObject *parent = nullptr);

    // The first that answered, as of its last answer: milliseconds, or -1.
    qint64 idleMs() const;
    QString source() const;
    void refresh();

private:
    struct Source
    {
        QString service, path, interface, method;
        qint64 ms = -1;
        bool asking = false;
    };
    void ask(Source &source);

    QDBusConnection m_bus;
    BusNames *m_names = nullptr;
    Source m_sources[2];
};

} // namespace vantrel
