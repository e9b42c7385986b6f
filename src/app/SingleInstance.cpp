#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cctype>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel {

namespace {

const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";

// Only a program of the same user may ask; the runtime folder is the user's own already.
bool sameUser(QLocalSocket *socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &key, QObject *parent)
    : QObject(parent), m_base(QDir(folder).filePath(QStringLiteral("vantrel-") + key)), m_lock(lockPath())
{
    // A running program's lock never goes stale by its age; only one whose process is gone does.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::standardFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString SingleInstance::displayKey(const QByteArray &display)
{
    // ":0", ":0.0" and "localhost:10.0" are different displays; '/' and other odd characters never reach
    // a file name.
    QString key;
    for (const char c : display.isEmpty() ? QByteArray("none") : display)
        key += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? QChar::fromLatin1(c)
                                                                                     : QLatin1Char('_');
    return key;
}

bool SingleInstance::claim()
{
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;
        // A runtime folder that takes no lock must not keep the program from starting.
        qWarning("Cannot make %s; a second start will not find this one.", qPrintable(lockPath()));
        return true;
    }
    // Ours now: a socket file left by a killed copy goes.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        qWarning("Cannot listen on %s: %s", qPrintable(socketPath()), qPrintable(m_server->errorString()));
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kShow) {
                emit showRequested();
                socket->write(kShown);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askFirstToShow(int waitMs)
{
    // The first copy may still be starting: its lock is taken before it listens.
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(kShow);
            socket.flush();
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                   socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                ;
            return socket.canReadLine() && socket.readLine() == kShown;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace vantrel
