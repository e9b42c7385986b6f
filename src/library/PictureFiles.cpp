#include "PictureFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::PictureFiles {

SplitName split(const QString &fileName)
{
    const qsizetype n = fileName.size();
    // "cat.jpg" has 7 characters and a dot at 3, giving "cat" and ".jpg"; "cat.jpeg" has its dot
    // at 8 - 5 = 3 and is caught by the next test. Other lengths, such as "cat.gz", fall to the
    // last dot.
    if (n >= 4 && fileName.at(n - 4) == QLatin1Char('.'))
        return {fileName.left(n - 4), fileName.right(4)};
    if (n >= 5 && fileName.at(n - 5) == QLatin1Char('.'))
        return {fileName.left(n - 5), fileName.right(5)};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not count here, so ".hidden" comes back whole.
    if (dot > 0)
        return {fileName.left(dot), fileName.mid(dot)};
    return {fileName, QString()};
}

QString newFileName(const QString &oldBase, const QString &newBase, const QString &extension,
                    bool *madeDistinct)
{
    // Case is ignored, so renaming "Cat" to "cat" with ".jpg" gives "cat .jpg", a name distinct
    // even where case does not matter.
    const bool similar = newBase.toLower() == oldBase.toLower();
    if (madeDistinct)
        *madeDistinct = similar;
    return similar ? newBase + QLatin1Char(' ') + extension : newBase + extension;
}

QString problemWith(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A picture's name cannot be empty, \".\" or \"..\".");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral(
                "A picture's name cannot hold / or \\, which would take it out of the QivPictures "
                "folder.");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral(
                "A picture's name cannot hold tabs, line breaks or other control characters.");
    }
    // The limit is in encoded bytes, not characters: 128 letters of two bytes each make 256 and
    // are refused.
    if (QFile::encodeName(name).size() > 255)
        return QStringLiteral("The name is too long for a file.");
    return {};
}

QString problemWithNewName(const QString &newBase, const QString &newName)
{
    // The base is tested by itself because the extension would hide the gap: a blank base with
    // ".jpg" is not an empty name.
    if (newBase.trimmed().isEmpty())
        return QStringLiteral("A picture's name cannot be empty.");
    const QString problem = problemWith(newName);
    if (problem.isEmpty() && newName.startsWith(QLatin1Char('.')))
        return QStringLiteral("A name that starts with a dot would hide the picture.");
    return problem;
}

RenameResult rename(const QString &folder, const QString &from, const QString &to, QString *error)
{
    if (!problemWith(from).isEmpty() || !problemWith(to).isEmpty())
        return RenameResult::Refused;
    const QByteArray source = QFile::encodeName(QDir(folder).filePath(from));
    const QByteArray target = QFile::encodeName(QDir(folder).filePath(to));
    if (::access(source.constData(), F_OK) != 0)
        return RenameResult::SourceMissing;
    // RENAME_NOREPLACE makes "not over an existing file" part of the rename itself.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system without it: a hard link cannot replace anything either.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return RenameResult::Renamed;
        }
        // The link's error replaces the first one, so an existing target is reported alike by both
        // ways.
        code = errno;
    }
    if (code == EEXIST)
        return RenameResult::TargetExists;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return RenameResult::Failed;
}

namespace {

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The folder at the top of the file system that `folder` (absolute, without links) lies on.
QByteArray topOf(const QByteArray &folder)
{
    QByteArray current = folder;
    struct stat here;
    if (::stat(current.constData(), &here) != 0)
        return {};
    while (current != "/") {
        const QByteArray parent = parentOf(current);
        struct stat up;
        if (::stat(parent.constData(), &up) != 0 || up.st_dev != here.st_dev)
            break;
        current = parent;
    }
    return current;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A folder of this user's that no one else may enter or replace; made so when `make` and missing.
// Found otherwise, it is taken as it is or not at all.
bool ownFolder(const QByteArray &path, bool make, bool mustBePrivate)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (!make || errno != ENOENT || ::mkdir(path.constData(), 0700) != 0)
            return false;
        ::chmod(path.constData(), 0700);
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (!mustBePrivate || (st.st_mode & 0777) == 0700);
}

struct Trash
{
    QByteArray folder; // holds files/ and info/; empty when there is none
    QByteArray top;    // the folder the record's Path is relative to; empty for a full path
};

// The trash for a file in `where` (absolute, without links), as the desktops have it: the home trash
// for a file on its file system, else the one at the top of the file's own, where a move is a rename.
Trash trashFor(const QByteArray &where, bool make)
{
    struct stat file;
    if (::stat(where.constData(), &file) != 0)
        return {};
    const QByteArray home = QFile::encodeName(homeTrash());
    // The home trash, or the nearest folder above it that is there yet.
    QByteArray existing = home;
    struct stat homeSide;
    bool found = false;
    while (!(found = ::stat(existing.constData(), &homeSide) == 0) && existing != "/")
        existing = parentOf(existing);
    if (found && homeSide.st_dev == file.st_dev) {
        if (make && !QFileInfo::exists(homeTrash())) {
            if (!QDir().mkpath(QFileInfo(homeTrash()).path()))
                return {};
            ownFolder(home, true, true);
        }
        return {home, {}};
    }
    const QByteArray top = topOf(where);
    if (top.isEmpty())
        return {};
    const QByteArray uid = QByteArray::number(::getuid());
    // A shared .Trash that everyone may write to but no one may empty of another's files.
    const QByteArray shared = joined(top, ".Trash");
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = joined(shared, uid);
        if (make ? ownFolder(mine, true, false)
                 : (ownFolder(mine, false, false) || (::access(mine.constData(), F_OK) != 0 &&
                                                      ::access(shared.constData(), W_OK | X_OK) == 0)))
            return {mine, top};
    }
    const QByteArray mine = joined(top, ".Trash-" + uid);
    if (make ? ownFolder(mine, true, true)
             : (ownFolder(mine, false, true) || (::access(mine.constData(), F_OK) != 0 && errno == ENOENT &&
                                                 ::access(top.constData(), W_OK | X_OK) == 0)))
        return {mine, top};
    return {};
}

// The folder of `path` without links, and the file's own name, which may itself be a link.
QByteArray realLocation(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QByteArray() : QFile::encodeName(QDir(folder).filePath(info.fileName()));
}

bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fsync(fd);
    ::close(fd);
    return true;
}

// Renames without replacing anything; EEXIST when the name is taken.
int renameNew(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// The record a file manager needs to put a file back where it was.
QByteArray trashInfo(const QByteArray &originalPath, const QDateTime &deleted)
{
    // The path as its bytes, escaped as in a URL, so that a file manager puts back exactly this name.
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") +
           "\nDeletionDate=" + deleted.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

} // namespace

bool trashCanTake(const QString &path)
{
    struct stat st;
    const QByteArray location = realLocation(path);
    return !location.isEmpty() && ::lstat(location.constData(), &st) == 0 &&
           !trashFor(parentOf(location), false).folder.isEmpty();
}

QString homeTrash()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Trash"));
}

bool moveToTrash(const QString &path)
{
    const QByteArray location = realLocation(path);
    struct stat st;
    if (location.isEmpty() || ::lstat(location.constData(), &st) != 0)
        return false;
    const Trash trash = trashFor(parentOf(location), true);
    const QByteArray files = joined(trash.folder, "files"), info = joined(trash.folder, "info");
    if (trash.folder.isEmpty() || !ownFolder(files, true, false) || !ownFolder(info, true, false))
        return false;
    const QByteArray recorded =
        trash.top.isEmpty() ? location : location.mid(trash.top == "/" ? 1 : trash.top.size() + 1);
    const QByteArray record = trashInfo(recorded, QDateTime::currentDateTime());

    // The record is written whole first under a name of no file manager's, then linked in under the
    // name it claims: a name taken by another file's record is never written over, and a crash leaves
    // either no record or a complete one.
    QByteArray temporary = joined(info, ".vantrel-XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, record.constData(), size_t(record.size())) == record.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray own = location.mid(location.lastIndexOf('/') + 1);
    const SplitName name = split(QFile::decodeName(own));
    bool moved = false;
    for (int n = 1; n < 10000 && !moved; ++n) {
        // Its own name while that is free, else "name 2.png", "name 3.png" and on.
        const QByteArray candidate = n == 1 ? own
                                            : QFile::encodeName(QStringLiteral("%1 %2%3").arg(
                                                  name.base, QString::number(n), name.extension));
        const QByteArray recordPath = joined(info, candidate + ".trashinfo");
        if (::link(temporary.constData(), recordPath.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            // A file system without hard links: made in one go, never over another's.
            const int out = ::open(recordPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (out < 0 && errno == EEXIST)
                continue;
            const bool ok = out >= 0 &&
                            ::write(out, record.constData(), size_t(record.size())) == record.size() &&
                            ::fsync(out) == 0;
            if (out >= 0 && (::close(out) != 0 || !ok)) {
                ::unlink(recordPath.constData());
                break;
            }
            if (out < 0)
                break;
        }
        const int code = renameNew(location, joined(files, candidate));
        if (code != 0)
            ::unlink(recordPath.constData());
        if (code != 0 && code != EEXIST)
            break;
        moved = code == 0;
    }
    ::unlink(temporary.constData());
    syncFolder(info);
    syncFolder(files);
    return moved;
}

} // namespace vantrel::PictureFiles
