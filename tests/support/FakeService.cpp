// A desktop's service as a process of its own, for tests that kill it or that change what it says
// without a word on the bus (as some desktops' do): it owns the names given on the session bus and
// answers `method` at `path` with what `answer-file` holds ("true" or "false") at each call. It never
// sends a signal. Prints "ready" once it owns every name.
//   fake_service <answer-file> <path> <interface> <method> <name>...
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <cstdio>

namespace {

class Answering : public QDBusVirtualObject
{
public:
    Answering(QString file, QString interface, QString method)
        : m_file(std::move(file)), m_interface(std::move(interface)), m_method(std::move(method))
    {}
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.member() != m_method ||
            (!message.interface().isEmpty() && message.interface() != m_interface))
            return false;
        QFile file(m_file);
        const bool yes = file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "true";
        connection.send(message.createReply(yes));
        return true;
    }

private:
    QString m_file, m_interface, m_method;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: fake_service <answer-file> <path> <interface> <method> <name>...\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Answering object(args[1], args[3], args[4]);
    if (!bus.registerVirtualObject(args[2], &object))
        return 1;
    for (const QString &name : args.mid(5))
        if (!bus.registerService(name)) {
            std::fprintf(stderr, "fake_service: %s is taken\n", qPrintable(name));
            return 1;
        }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
