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
    // The same for a relative XDG_DOCUMENTS_DIR in user-dirs.dirs, which Qt takes as it stands.
    paths.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir::isAbsolutePath(paths.documentsFolder))
        paths.documentsFolder = QDir::home().filePath(QStringLiteral("Documents"));
    return paths;
}

} // namespace vantrel
