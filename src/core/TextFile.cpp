#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::TextFile {

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

ReadResult readBytes(const QString &path, QByteArray &bytes)
{
    QFile file;
    const QByteArray name = QFile::encodeName(path);
    // Opened without waiting and checked: a FIFO or a device in a file's place is unreadable, never
    // a read that blocks start-up.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return ReadResult::Unreadable;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ReadResult::Unreadable;
    return ReadResult::Read;
}

ReadResult readLines(const QString &path, QStringList &lines)
{
    QByteArray bytes;
    const ReadResult result = readBytes(path, bytes);
    if (result == ReadResult::Read)
        lines = splitLines(QString::fromUtf8(bytes));
    return result;
}

QByteArray linkTarget(const QByteArray &path)
{
    // Dotfile managers keep these files as links into a repository: the file replaced is the one the
    // link points to, so the link stays. A loop or an endless chain gives up and replaces the link.
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return path;
        target.truncate(int(n));
        if (!target.startsWith('/')) {
            const int slash = current.lastIndexOf('/');
            target.prepend(slash >= 0 ? current.left(slash + 1) : QByteArray());
        }
        current = target;
    }
    return path;
}

bool writeAtomically(const QString &path, const QByteArray &contents, QString *error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    // Written by hand rather than with QSaveFile: under a full disk its buffered write can report a
    // short write as success and rename a truncated file over the old one.
    const QByteArray target = linkTarget(QFile::encodeName(path));
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    const auto abandon = [&temporary, &fail](int openFd) {
        const int code = errno;
        if (openFd >= 0)
            ::close(openFd);
        ::unlink(temporary.constData());
        return fail(code);
    };

    // Keep the old file's permissions; a new file gets the usual ones.
    struct stat old;
    mode_t mode;
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(fd);

    const char *data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return abandon(fd);
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return abandon(fd);
    if (::close(fd) != 0)
        return abandon(-1);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return abandon(-1);

    // Make the rename itself durable; failing here no longer puts either version at risk.
    const int dir = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool isTemporaryOf(const QString &name, const QString &fileName)
{
    // Exactly what mkostemp makes of "<file>.XXXXXX".
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName) || name.at(fileName.size()) != '.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isDigit() || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) || c.unicode() > 127)
            return false;
    }
    return true;
}

int removeStaleTemporaries(const QString &path, const QDateTime &olderThan)
{
    const QFileInfo target(QFile::decodeName(linkTarget(QFile::encodeName(path))));
    const QDir folder = target.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList({target.fileName() + QStringLiteral(".??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QFileInfo temporary(folder.filePath(name));
        // Only our own kind, left by a save that never finished before this run began.
        if (isTemporaryOf(name, target.fileName()) && !temporary.isSymLink() &&
            temporary.lastModified() < olderThan && QFile::remove(temporary.filePath()))
            ++removed;
    }
    return removed;
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace vantrel::TextFile
