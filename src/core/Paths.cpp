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
    // The XDG rule: a relative XDG_CONFIG_HOME is ignored, never taken from wherever the program
    // was started.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    paths.preferencesFolder = QDir::isAbsolutePath(configHome)
                                  ? QDir::cleanPath(configHome)
                                  : QDir::home().filePath(QStringLiteral(".config"));
    paths.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return paths;
}

} // namespace vantrel
