#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel::test {

// A D-Bus object played by the test: it answers the methods and properties it is given, and sends
// the signals the test asks for, as a desktop's service would. It answers on a thread of its own, so
// that a test busy watching the screen never keeps a caller waiting.
class FakeObject : public QDBusVirtualObject
{
public:
    // A QDBusError answered is sent as the error it is, as a service that refuses the call does.
    using Method = std::function<QVariant(const QDBusMessage &call)>;

    FakeObject(QDBusConnection bus, QString path, QString interface)
        : m_bus(std::move(bus)), m_path(std::move(path)), m_interface(std::move(interface))
    {}

    QString path() const { return m_path; }
    // Answered on the bus's thread.
    void method(const QString &name, Method answer)
    {
        QMutexLocker lock(&m_mutex);
        m_methods.insert(name, std::move(answer));
    }
    void property(const QString &interface, const QString &name, const QVariant &value)
    {
        QMutexLocker lock(&m_mutex);
        m_properties.insert(interface + QLatin1Char('.') + name, value);
    }
    // Properties set and announced together, as a service does with PropertiesChanged.
    void changeProperties(const QString &interface, const QVariantMap &changed)
    {
        for (auto it = changed.begin(); it != changed.end(); ++it)
            property(interface, it.key(), it.value());
        signal(QStringLiteral("PropertiesChanged"), {interface, changed, QStringList()},
               QStringLiteral("org.freedesktop.DBus.Properties"));
    }
    void signal(const QString &name, const QVariantList &arguments, const QString &interface = QString())
    {
        QDBusMessage m =
            QDBusMessage::createSignal(m_path, interface.isEmpty() ? m_interface : interface, name);
        m.setArguments(arguments);
        m_bus.send(m);
    }

    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString key = message.arguments().at(0).toString() + QLatin1Char('.') +
                                message.arguments().at(1).toString();
            QVariant value;
            {
                QMutexLocker lock(&m_mutex);
                if (!m_properties.contains(key))
                    return false;
                value = m_properties.value(key);
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        // Every property of an interface, as logind's session is read whole.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("GetAll") && message.arguments().size() == 1) {
            const QString prefix = message.arguments().at(0).toString() + QLatin1Char('.');
            QVariantMap all;
            {
                QMutexLocker lock(&m_mutex);
                for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it)
                    if (it.key().startsWith(prefix))
                        all.insert(it.key().mid(prefix.size()), it.value());
            }
            if (all.isEmpty())
                return false;
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        Method answer;
        {
            QMutexLocker lock(&m_mutex);
            answer = m_methods.value(message.member());
        }
        if (!answer)
            return false;
        const QVariant answered = answer(message);
        if (answered.metaType() == QMetaType::fromType<QDBusError>()) {
            const QDBusError error = answered.value<QDBusError>();
            connection.send(message.createErrorReply(error.name(), error.message()));
        } else {
            connection.send(message.createReply(answered));
        }
        return true;
    }

private:
    QDBusConnection m_bus;
    QString m_path;
    QString m_interface;
    QHash<QString, Method> m_methods;
    QMutex m_mutex;
    QHash<QString, QVariant> m_properties;
};

// A bus of the test's own (dbus-daemon), with the names and objects the test plays on it.
class PrivateBus
{
public:
    explicit PrivateBus(const QString &connectionName) : m_name(connectionName) {}
    ~PrivateBus()
    {
        for (const auto &object : m_objects)
            bus().unregisterObject(object->path());
        m_thread.quit();
        m_thread.wait();
        m_objects.clear();
        QDBusConnection::disconnectFromBus(m_name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    // Starts the daemon and connects; false when it cannot. With `serviceDir`, the services it may
    // start are those whose files are there, and no others. With `socket`, it listens there, as a
    // login's bus does in the user's runtime folder.
    bool start(const QString &serviceDir = QString(), const QString &socket = QString())
    {
        QStringList args{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        if (!socket.isEmpty())
            args << QStringLiteral("--address=unix:path=") +
                        QString::fromLatin1(QFile::encodeName(socket).toPercentEncoding("/"));
        if (serviceDir.isEmpty()) {
            args << QStringLiteral("--session");
        } else {
            m_config = serviceDir + QStringLiteral(".conf");
            QFile config(m_config);
            if (!config.open(QIODevice::WriteOnly))
                return false;
            config.write(
                QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                               "busconfig.dtd\">\n<busconfig><type>session</type>"
                               "<listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                               "<servicedir>%1</servicedir><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                    .arg(serviceDir.toHtmlEscaped())
                    .toUtf8());
            config.close();
            args << QStringLiteral("--config-file=") + m_config;
        }
        m_daemon.start(QStringLiteral("dbus-daemon"), args);
        if (!m_daemon.waitForStarted())
            return false;
        if (!QTest::qWaitFor([this] { return m_daemon.canReadLine() || m_daemon.waitForReadyRead(100); },
                             10000))
            return false;
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        m_thread.start();
        return bus().isConnected();
    }

    // The services played leave the bus, as those of a program that crashed do; the bus stays.
    void drop()
    {
        for (const QString &service : m_services)
            bus().unregisterService(service);
        for (const auto &object : m_objects)
            bus().unregisterObject(object->path());
    }

    // One service played leaves the bus, the others stay: a desktop's program that quit.
    void leave(const QString &service)
    {
        bus().unregisterService(service);
        m_services.removeAll(service);
    }

    QString address() const { return m_address; }
    QDBusConnection bus() const { return QDBusConnection::connectToBus(m_address, m_name); }

    // An object at `path` answering for `interface`, its service name owned by this bus's connection.
    FakeObject &serve(const QString &service, const QString &path, const QString &interface)
    {
        QDBusConnection b = bus();
        b.registerService(service);
        m_services << service;
        m_objects.push_back(std::make_unique<FakeObject>(b, path, interface));
        m_objects.back()->moveToThread(&m_thread);
        b.registerVirtualObject(path, m_objects.back().get());
        return *m_objects.back();
    }

private:
    QString m_name;
    QString m_address;
    QString m_config;
    QStringList m_services;
    QProcess m_daemon;
    QThread m_thread;
    std::vector<std::unique_ptr<FakeObject>> m_objects;
};

} // namespace vantrel::test
