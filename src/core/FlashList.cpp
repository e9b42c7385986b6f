/*
 * Serves a flat list of names to Qt views, replacing it whole inside a model reset.
 */
#include "FlashList.h"

namespace vantrel {

void FlashList::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

int FlashList::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

QVariant FlashList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_names.at(index.row());
}

} // namespace vantrel
