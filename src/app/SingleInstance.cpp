#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cctype>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";
constexpr int kMostConnections = 8;
constexpr int kQuietConnectionMs = 2000;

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
    : QObject(parent),
      m_base(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("vantrel-") + key)),
      m_lock(m_base.isEmpty() ? QString() : lockPath())
{
    // A running program's lock never goes stale by its age; only one whose process is gone does.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

namespace {

// A folder only this user can use: owned by us, no one else's to enter, and no symbolic link that
// someone else may point elsewhere. Made when missing; its mode put right when it is ours.
bool privateFolder(const QString &path, bool make)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (!make || !QDir().mkpath(QFileInfo(path).path()) || ::mkdir(name.constData(), 0700) != 0 ||
            ::lstat(name.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString SingleInstance::standardFolder()
{
    // The runtime folder the session gives, when it is really ours. Without one, not a name in /tmp
    // that another user may have taken first, but a folder of our own in the home folder's cache.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime, false))
        return runtime;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::home().filePath(QStringLiteral(".cache"));
    const QString folder = QDir(cache).filePath(QStringLiteral("vantrel"));
    return privateFolder(folder, true) ? folder : QString();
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
    if (m_base.isEmpty()) {
        // No folder of our own to be found: no second start will find this one, but it starts.
        qWarning("No private folder for the lock; a second start will not find this one.");
        return true;
    }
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
        // A few at a time, each for a moment: connections that say nothing cannot use up what the
        // program may have open.
        if (!sameUser(socket) || m_server->findChildren<QLocalSocket *>().size() > kMostConnections) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(kQuietConnectionMs, socket, [socket] { socket->abort(); });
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
    if (m_base.isEmpty())
        return false;
    // The first copy may still be starting: its lock is taken before it listens.
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            // The one that answers must be ours too, whatever the folder.
            if (!sameUser(&socket))
                return false;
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
