#include "FolderListing.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <dirent.h>
#include <memory>

namespace vantrel {

namespace {

void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QString readable(const QByteArray &raw)
{
    QString name = QString::fromUtf8(raw);
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = QChar(QChar::ReplacementCharacter);
    return name;
}

} // namespace

bool FolderListing::keepable(const QByteArray &rawName)
{
    if (rawName.contains('\t') || rawName.contains('\n') || rawName.contains('\r'))
        return false;
    // In the list file a name that begins with "*" is a category's.
    if (rawName.startsWith('*'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(rawName);
    return !utf8.hasError() && !decoded.isEmpty();
}

FolderListing::FolderListing(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Read as bytes: Qt's own listing would turn a name that is not UTF-8 into one that opens nothing.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()),
                                                   ::closedir);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (keepable(raw))
            m_names.append(QString::fromUtf8(raw));
        else
            m_unkeepable.append(readable(raw));
    }
    sortNames(m_names);
    sortNames(m_unkeepable);
}

} // namespace vantrel
