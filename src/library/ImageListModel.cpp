/*
 * Presents the picture rows to Qt views as a flat table with check, name and code columns. Views
 * read through data and flags and toggle boxes through setData, while the library and the dialogs
 * use the named methods. Each change is framed by the matching begin and end calls or followed by
 * dataChanged, without which attached views would show stale rows. The row's checkBox flag decides
 * throughout whether it can be checked.
 */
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
    // A flat table: cells have no children, so a valid parent has no rows.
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
        // An empty value, unlike Unchecked, makes the view draw no box at all.
        return {};
    case Qt::BackgroundRole:
        // Only name cells carry a tag.
        if (index.column() == NameColumn && row.tag == QLatin1String("1"))
            return QColor(79, 255, 20);
        return {};
    case Qt::ForegroundRole:
        // Dark text on the bright green whatever the palette: a dark theme's light text would not read.
        if (index.column() == NameColumn && row.tag == QLatin1String("1"))
            return QColor(Qt::black);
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
    // Anything other than Checked, a partial state included, counts as unchecked.
    m_rows[index.row()].setChecked(value.value<Qt::CheckState>() == Qt::Checked);
    // Reaches to the code column so that the displayed code is redrawn too. The toggle signal
    // follows once the row holds its new state, since its listener counts the rows.
    emit dataChanged(index, this->index(index.row(), CodeColumn));
    emit checkToggled(index.row());
    return true;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == CheckColumn && m_rows.at(index.row()).checkBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImageListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                              const QModelIndex &destinationParent, int destinationChild)
{
    const int n = int(m_rows.size());
    // A destination from sourceRow to sourceRow + count would leave the order as it is, and Qt
    // does not accept such a move.
    if (sourceParent.isValid() || destinationParent.isValid() || count < 1 || sourceRow < 0 ||
        sourceRow + count > n || destinationChild < 0 || destinationChild > n ||
        (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    if (!beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild))
        return false;
    const ImageList moving = m_rows.mid(sourceRow, count);
    m_rows.remove(sourceRow, count);
    // The destination is numbered as before the move, so taking out rows above it shifts it up.
    // Moving B and C of A B C D E to 4 leaves A D E, and inserting at 4 - 2 = 2 gives A D B C E.
    const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        m_rows.insert(at + i, moving[i]);
    endMoveRows();
    return true;
}

void ImageListModel::insertRow(int at, const ImageRow &row)
{
    // Out-of-range places are pulled in: -3 inserts at the top and 99 at the bottom.
    at = qBound(0, at, int(m_rows.size()));
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    endInsertRows();
}

void ImageListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.remove(row);
    endRemoveRows();
}

void ImageListModel::setName(int row, const QString &name)
{
    // A row number outside the list is ignored, so a caller with no valid row changes nothing.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].name = name;
    emit dataChanged(index(row, NameColumn), index(row, NameColumn));
}

void ImageListModel::setCheckedRange(int first, int last, bool on)
{
    first = std::max(first, 0);
    // Clamping keeps an empty range empty: 0 to -1 returns below without a signal.
    last = std::min(last, int(m_rows.size()) - 1);
    if (first > last)
        return;
    for (int i = first; i <= last; ++i) {
        // Rows without a box are passed over, so a range may span categories.
        if (m_rows[i].checkBox)
            m_rows[i].setChecked(on);
    }
    // One signal covers the whole range instead of one for each row. checkToggled is not emitted,
    // so the caller has to bring the counts up to date.
    emit dataChanged(index(first, CheckColumn), index(last, CodeColumn));
}

} // namespace vantrel
