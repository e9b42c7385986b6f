#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace vantrel {

QString Paths::picturesFolder() const
{
    return QDir(documentsFolder).filePath(QStringLiteral("QivPictures"));
}

QString Paths::listFile() const
{
    return QDir(preferencesFolder).filePath(QStringLiteral("vantrellist.txt"));
}

Paths Paths::standard()
{
    Paths paths;
    paths.preferencesFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    paths.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return paths;
}

} // namespace vantrel
