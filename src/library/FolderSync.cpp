/*
 * Matches the rows of the picture list to the names found in the pictures folder, and words the
 * messages shown when pictures are missing or cannot be listed. pictureNames() filters a listing
 * down to pictures; the functions that add and drop rows take such a list of names and change the
 * rows in place. Both first give the rows the folder's own spelling, because their later tests
 * compare names exactly. Category rows, known by their leading "*", are neither respelled nor
 * dropped.
 */
#include "FolderSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace vantrel::FolderSync {

namespace {

// Names with equal keys differ at most in letter case. Both sides of such a comparison must be
// folded here, or matches are lost.
QString key(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

bool isValidPictureName(const QString &name)
{
    static const char *const kEndings[] = {"jpg", "png", "tif", "gif", "tiff"};
    if (std::any_of(std::begin(kEndings), std::end(kEndings), [&name](const char *ending) {
            return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
        }))
        return true;
    // The other names cameras and programs give pictures, where Qt has a reader for them here.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // A dot at position 0 does not count, so "a.webp" passes but a file named just ".webp" does
    // not.
    return dot > 0 && otherPictureEndings().contains(name.mid(dot + 1).toLower());
}

const QStringList &otherPictureEndings()
{
    // Built once, on the first call, and kept for the rest of the run. The order of the loop is
    // also the order in which the message to the user names the endings.
    static const QStringList endings = [] {
        QStringList readable;
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const char *ending : {"jpeg", "jpe", "webp", "bmp", "svg"}) {
            // "jpe" is only another ending for JPEG files, so the reader to look for is "jpeg".
            const QByteArray format = QByteArray(ending) == "jpe" ? QByteArray("jpeg") : QByteArray(ending);
            if (formats.contains(format))
                readable << QLatin1String(ending);
        }
        return readable;
    }();
    return endings;
}

QStringList pictureNames(const FolderListing &listing)
{
    QStringList names;
    for (int i = 0; i < listing.Count(); ++i) {
        const QString name = listing.Name(i);
        if (isValidPictureName(name))
            names.append(name);
    }
    return names;
}

void AdoptFolderSpelling(ImageList &rows, const QStringList &folderNames)
{
    const QSet<QString> present(folderNames.begin(), folderNames.end());
    QSet<QString> namedExactly;
    QHash<QString, QStringList> byKey;
    // The exact matches must all be known before any row is respelled, or a row could take a file
    // that a later row already names.
    for (const ImageRow &row : rows)
        if (present.contains(row.name))
            namedExactly.insert(row.name);
    for (const QString &name : folderNames)
        byKey[key(name)].append(name);
    for (ImageRow &row : rows) {
        if (row.hasCategoryName() || present.contains(row.name))
            continue;
        const auto candidates = byKey.constFind(key(row.name));
        if (candidates == byKey.constEnd())
            continue;
        // A file no row names yet; a row that only repeats another row's picture joins that one.
        const auto free =
            std::find_if(candidates->begin(), candidates->end(),
                         [&namedExactly](const QString &n) { return !namedExactly.contains(n); });
        // With files "A.jpg" and "a.jpg" and rows "a.JPG" and "A.jpg", the first row gets "a.jpg",
        // since "A.jpg" is taken. With "A.jpg" alone in the folder, both rows end up with that
        // name. A candidate list has at least one entry, so first() is valid.
        row.name = free != candidates->end() ? *free : candidates->first();
        namedExactly.insert(row.name);
    }
}

void AddNewPictures(ImageList &rows, const QStringList &folderNames)
{
    // Without this, a row "a.JPG" for the file "A.jpg" would count as unknown and the picture
    // would get a second row.
    AdoptFolderSpelling(rows, folderNames);
    QSet<QString> known;
    QSet<QString> categories;
    known.reserve(rows.size() + folderNames.size());
    for (const ImageRow &row : rows) {
        known.insert(row.name);
        if (row.hasCategoryName())
            categories.insert(key(row.name));
    }
    for (const QString &name : folderNames) {
        // Pictures are compared exactly, so "a.jpg" and "A.jpg" can each have a row, while a file
        // named like a category in any letter case gets none. Adding the name to `known` keeps a
        // repeated folder name from giving two rows.
        if (!known.contains(name) && !categories.contains(key(name))) {
            known.insert(name);
            rows.append(ImageRow::picture(name, true));
        }
    }
}

void RemoveMissingPictures(ImageList &rows, const QStringList &folderNames)
{
    // Respelling comes first so that a row differing only in letter case keeps its place and check
    // instead of being dropped.
    AdoptFolderSpelling(rows, folderNames);
    const QSet<QString> present(folderNames.begin(), folderNames.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&present](const ImageRow &row) {
                                  return !row.hasCategoryName() && !present.contains(row.name);
                              }),
               rows.end());
}

QString noValidFilesMessage(const QString &folder, KeyPlatform platform)
{
    const QString where = platform == KeyPlatform::Mac ? QStringLiteral("Users/~/Documents/QivPictures")
                                                       : QDir::toNativeSeparators(folder);
    QString text = QStringLiteral("There are no valid image files in the %1 folder.  You must "
                                  "add valid (jpg, tif, tiff, png or gif) image files to this folder before "
                                  "you can use this application.")
                       .arg(where);
    if (!otherPictureEndings().isEmpty())
        text += QStringLiteral(" Files ending in %1 are pictures too.")
                    .arg(QStringLiteral(".") + otherPictureEndings().join(QStringLiteral(", .")));
    if (platform != KeyPlatform::Mac)
        text +=
            QStringLiteral("\n\nTo begin with the sample pictures, run: ") +
            samplesCommand(QCoreApplication::applicationFilePath(),
                           QStandardPaths::findExecutable(QStringLiteral("vantrel")), QDir::currentPath());
    return text;
}

QString samplesCommand(const QString &program, const QString &onPath, const QString &workingFolder)
{
    // The canonical path resolves links and is empty when the file does not exist; the test for
    // that keeps two missing files from passing as the same program.
    const QString self = QFileInfo(program).canonicalFilePath();
    QString typed;
    if (!onPath.isEmpty() && !self.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self) {
        typed = QStringLiteral("vantrel");
    } else {
        // For /home/x/build/vantrel this gives "build/vantrel" in /home/x and "vantrel" in
        // /home/x/build, which becomes "./vantrel". From /opt it would climb with "../", so the
        // full path is used.
        typed = QDir(workingFolder).relativeFilePath(program);
        if (typed.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(typed))
            typed = program;
        else if (!typed.contains(QLatin1Char('/')))
            typed.prepend(QStringLiteral("./")); // a bare name would be looked up on PATH
    }
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    // Inside single quotes the shell takes everything literally except the quote itself, which has
    // to close the quoting, be escaped and open it again: it's becomes 'it'\''s'.
    if (!plain.match(typed).hasMatch())
        typed = QLatin1Char('\'') + QString(typed).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                QLatin1Char('\'');
    return typed + QStringLiteral(" --add-samples");
}

QString unkeepableMessage(const QStringList &names)
{
    constexpr int kMostNamed = 20;
    QStringList shown = names.mid(0, kMostNamed);
    // With 23 names, 20 are listed and the last line reads "and 3 more".
    if (names.size() > kMostNamed)
        shown.append(QStringLiteral("and %1 more").arg(names.size() - kMostNamed));
    return QStringLiteral(
               "These pictures in the QivPictures folder were left out of the picture list, because "
               "their names are not UTF-8 text, hold a tab or a line break, or begin with \"*\" (which "
               "marks a category), which the list cannot keep. Give them new names in a file manager to "
               "use them:\n\n") +
           shown.join(QLatin1Char('\n'));
}

} // namespace vantrel::FolderSync
