#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The direct entries of one folder, taken once at construction: files, subfolders and hidden
// entries alike, sorted by name so that new pictures arrive in an order the user can predict.
// Names the list file cannot hold (not UTF-8, or with a tab or line break) are set apart: they could
// neither be saved nor opened again under the name the list would keep.
class FolderListing
{
public:
    explicit FolderListing(const QString &folder = QString());

    int Count() const { return int(m_names.size()); }
    QString Name(int index) const { return m_names.at(index); }
    const QStringList &names() const { return m_names; }

    // The set-apart names, made readable (undecodable bytes and control characters as U+FFFD).
    const QStringList &unkeepable() const { return m_unkeepable; }

    // Whether a name as the file system gives it can be kept in the list file.
    static bool keepable(const QByteArray &rawName);

private:
    QStringList m_names;
    QStringList m_unkeepable;
};

} // namespace vantrel
