#include "ImageListModel.h"

#include <QColor>

namespace vantrel {

void ImageListModel::setRows(ImageList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ImageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImageListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ImageRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == NameColumn)
            return row.name;
        if (index.column() == CodeColumn)
            return row.code;
        return {};
    case Qt::CheckStateRole:
        if (index.column() == CheckColumn && row.checkBox)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Only name cells carry a tag.
        if (index.column() == NameColumn && row.tag == QLatin1String("1"))
            return QColor(79, 255, 20);
        return {};
    default:
        return {};
    }
}

bool ImageListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() != CheckColumn ||
        role != Qt::CheckStateRole || !m_rows.at(index.row()).checkBox)
        return false;
    m_rows[index.row()].setChecked(value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, this->index(index.row(), CodeColumn));
    emit checkToggled(index.row());
    return true;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn && m_rows.at(index.row()).checkBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace vantrel
