#include "FolderSync.h"

#include <QSet>
#include <algorithm>

namespace vantrel::FolderSync {

namespace {

QString key(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

bool isValidPictureName(const QString &name)
{
    static const char *const kEndings[] = {"jpg", "png", "tif", "gif", "tiff"};
    return std::any_of(std::begin(kEndings), std::end(kEndings), [&name](const char *ending) {
        return name.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
    });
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

void AddNewPictures(ImageList &rows, const QStringList &folderNames)
{
    QSet<QString> known;
    known.reserve(rows.size() + folderNames.size());
    for (const ImageRow &row : rows)
        known.insert(key(row.name));
    for (const QString &name : folderNames) {
        // Rows appended here count as known too, so two names differing only in case add one row.
        if (!known.contains(key(name))) {
            known.insert(key(name));
            rows.append(ImageRow::picture(name, true));
        }
    }
}

void RemoveMissingPictures(ImageList &rows, const QStringList &folderNames)
{
    QSet<QString> present;
    present.reserve(folderNames.size());
    for (const QString &name : folderNames)
        present.insert(key(name));
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&present](const ImageRow &row) {
                                  return !row.hasCategoryName() && !present.contains(key(row.name));
                              }),
               rows.end());
}

QString noValidFilesMessage()
{
    return QStringLiteral(
        "There are no valid image files in the Users/~/Documents/QivPictures folder.  You must "
        "add valid (jpg, tif, tiff, png or gif) image files to this folder before you can use "
        "this application.");
}

} // namespace vantrel::FolderSync
