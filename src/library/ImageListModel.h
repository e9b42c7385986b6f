#pragma once

#include "ImageRow.h"

#include <QAbstractTableModel>

namespace vantrel {

// The picture list as the maintenance window's table shows it: check cell, name cell, hidden code
// cell. One model over a plain vector, so 100,000 rows cost no widget each.
class ImageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        CheckColumn = 0,
        NameColumn = 1,
        CodeColumn = 2,
        ColumnCount = 3
    };

    using QAbstractTableModel::QAbstractTableModel;

    const ImageList &rows() const { return m_rows; }
    void setRows(ImageList rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Reordering moves whole rows: check box, codes and tag travel with them.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    void insertRow(int at, const ImageRow &row);
    void removeRowAt(int row);
    void setName(int row, const QString &name);
    // Check boxes in `first`..`last` follow `on`, codes too; other rows stay as they are.
    void setCheckedRange(int first, int last, bool on);

signals:
    // The user toggled the check box of `row`; its code already follows it.
    void checkToggled(int row);

private:
    ImageList m_rows;
};

} // namespace vantrel
