/*
 * Splits, composes and checks picture file names, and carries out renaming and trashing on disk. A
 * new name is put together by newFileName from the parts split gives, judged by
 * problemWithNewName, and then passed to rename, which checks both names again itself before
 * touching a file. rename and moveToTrash report failure by their return value, and both are built
 * so that an existing file is not overwritten by a rename and a trashed file ends up in the home
 * trash or is moved back.
 */
#include "PictureFiles.h"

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

bool trashCanTake(const QString &path)
{
    // Qt moves a file on the home folder's file system into the trash of the user's data folder.
    struct stat file, home;
    // lstat looks at the file itself, since trashing a symbolic link moves the link and not its
    // target; the home folder's links are followed. Equal device numbers mean the same file
    // system.
    return lstat(QFile::encodeName(path).constData(), &file) == 0 &&
           stat(QFile::encodeName(QDir::homePath()).constData(), &home) == 0 && file.st_dev == home.st_dev;
}

QString homeTrash()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Trash"));
}

bool moveToTrash(const QString &path)
{
    // Without the trash folder Qt 6.4 moves the file under the working folder and reports success.
    const QString trash = homeTrash();
    if (!QFileInfo(trash).isDir()) {
        if (!QDir().mkpath(trash))
            return false;
        QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return false;
    // The added slash keeps a sibling folder such as "Trash2" from passing as the trash.
    if (QFileInfo(where).absoluteFilePath().startsWith(QFileInfo(trash).absoluteFilePath() +
                                                       QLatin1Char('/')))
        return true;
    // Somewhere else after all: put back where it was.
    ::rename(QFile::encodeName(where).constData(), QFile::encodeName(path).constData());
    return false;
}

} // namespace vantrel::PictureFiles
