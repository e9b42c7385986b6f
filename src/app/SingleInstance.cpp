#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstring>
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

// Whether a whole request waits on the connection, read into its buffer yet or not: one that the
// event loop is about to answer.
bool hasAsked(QLocalSocket *socket)
{
    if (socket->canReadLine())
        return true;
    char peek[64];
    const ssize_t n = ::recv(int(socket->socketDescriptor()), peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 && std::memchr(peek, '\n', size_t(n));
}

void drop(QLocalSocket *socket)
{
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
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
// someone else may point elsewhere. Made when missing; one that is there already is taken as it is or
// not at all, since the mode of a folder someone else made is not ours to change. Only `ours`, the
// program's own in the user's own home, is put right when found open to others.
bool privateFolder(const QString &path, bool make, bool ours = false)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (!make || !QDir().mkpath(QFileInfo(path).path()))
            return false;
        // Ours from the start, so its mode may be put right against the umask; another that came first
        // is judged as found.
        if (::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700);
        if (::lstat(name.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ours)
        return ::chmod(name.constData(), 0700) == 0;
    return (st.st_mode & 0777) == 0700;
}

} // namespace

QString SingleInstance::standardFolder()
{
    // The runtime folder the session gives, when it is really ours. Without one, not a name in /tmp
    // that another user may have taken first, but a folder of our own in the cache folder; where that
    // is shared and someone else took the name, the one in the home folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime, false))
        return runtime;
    const QString home = QDir::home().filePath(QStringLiteral(".cache/vantrel"));
    if (const QString cache = qEnvironmentVariable("XDG_CACHE_HOME"); QDir::isAbsolutePath(cache)) {
        const QString folder = QDir(QDir::cleanPath(cache)).filePath(QStringLiteral("vantrel"));
        if (folder != home && privateFolder(folder, true))
            return folder;
    }
    return privateFolder(home, true, true) ? home : QString();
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
        if (!sameUser(socket)) {
            drop(socket);
            continue;
        }
        // Only a few at a time, and none for long: connections that say nothing (or never finish
        // saying it) cannot use up what the program may have open, nor keep a real second start out.
        // The oldest that has not asked makes room; one that has is answered in a moment anyway.
        m_waiting.removeIf([](const QPointer<QLocalSocket> &s) { return s.isNull(); });
        while (m_waiting.size() >= kMostConnections) {
            const auto idle = std::find_if(m_waiting.begin(), m_waiting.end(),
                                           [](const QPointer<QLocalSocket> &s) { return !hasAsked(s); });
            if (idle == m_waiting.end())
                break;
            QLocalSocket *const oldest = *idle;
            m_waiting.erase(idle);
            drop(oldest);
        }
        m_waiting.append(socket);
        QTimer::singleShot(kQuietConnectionMs, socket, [this, socket] {
            if (!hasAsked(socket)) {
                m_waiting.removeAll(socket);
                drop(socket);
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            m_waiting.removeAll(socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() > 64) {
                m_waiting.removeAll(socket);
                drop(socket);
                return;
            }
            if (!socket->canReadLine())
                return;
            m_waiting.removeAll(socket);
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
    // The first copy may still be starting (its lock is taken before it listens), or busy with a crowd
    // of other connections that it drops to make room: each try that finds no answer is tried again
    // until the time is up.
    const QDeadlineTimer deadline(waitMs);
    const auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(left())) {
            // The one that answers must be ours too, whatever the folder.
            if (!sameUser(&socket))
                return false;
            socket.write(kShow);
            socket.flush();
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                   socket.waitForReadyRead(left()))
                ;
            if (socket.canReadLine())
                return socket.readLine() == kShown;
        }
        if (!deadline.hasExpired())
            QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace vantrel
