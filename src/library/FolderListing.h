#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The direct entries of one folder, taken once at construction: files, subfolders and hidden
// entries alike, sorted by name so that new pictures arrive in an order the user can predict.
class FolderListing
{
public:
    explicit FolderListing(const QString &folder = QString());

    int Count() const { return int(m_names.size()); }
    QString Name(int index) const { return m_names.at(index); }
    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
};

} // namespace vantrel
