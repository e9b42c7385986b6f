#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace vantrel {

// The file names of the checked pictures, in list order: what the flash cycle picks from. It is
// refilled whenever the picture list is saved and shown (hidden) by the control panel's Images list.
class FlashList : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(QStringList names);
    const QStringList &names() const { return m_names; }
    int count() const { return int(m_names.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_names;
};

} // namespace vantrel
