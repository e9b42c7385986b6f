#include "FolderListing.h"

#include <QDirIterator>
#include <algorithm>

namespace vantrel {

FolderListing::FolderListing(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        m_names.append(it.fileName());
    }
    std::sort(m_names.begin(), m_names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace vantrel
