/*
 * Shows the picture list as a table whose rows are selected singly and reordered by dragging, with
 * a column of centred check boxes. Mouse presses on a row and the Space and Delete keys go first
 * to the callbacks cellClick and rowKey; what these decline, or when they are unset, falls through
 * to the ordinary table behaviour. The check column has its own delegate, which draws the box and
 * toggles it through the model. A drag announces its row and ends in dropEvent, which asks the
 * model to move the row and then selects it at its new place.
 */
#include "WordwellView.h"

#include "ImageListModel.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace vantrel {

namespace {

// The check cell: its box in the middle of the cell, where a click toggles it.
class CheckCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // Read before the flag is cleared below, since it decides whether a box is drawn at all.
        const bool hasBox = cell.features & QStyleOptionViewItem::HasCheckIndicator;
        // The cell's background and selection as any cell's, without the box where the style puts it.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // Cleared after initStyleOption, which would fill the text in again from the model.
        cell.text.clear();
        cell.state &= ~QStyle::State_HasFocus;
        style(option)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
        if (!hasBox)
            return;
        QStyleOptionViewItem box = cell;
        box.rect = boxRect(option, index);
        box.state |= cell.checkState == Qt::Checked            ? QStyle::State_On
                     : cell.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                               : QStyle::State_Off;
        style(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // A cell that is not checkable, is disabled or has no check state ignores the click, and
        // so does a click beside the box.
        const Qt::ItemFlags flags = model->flags(index);
        const QVariant state = index.data(Qt::CheckStateRole);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !state.isValid() ||
            mouse->button() != Qt::LeftButton ||
            !boxRect(option, index).contains(mouse->position().toPoint()))
            return false;
        // The press chooses the row, as on its name; a double-click is the box's; the release toggles it.
        if (type == QEvent::MouseButtonPress)
            return false;
        if (type == QEvent::MouseButtonDblClick)
            return true;
        // Anything but Checked becomes Checked, so a partly checked box takes one click to be full
        // and a second to be empty.
        return model->setData(index,
                              state.value<Qt::CheckState>() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                              Qt::CheckStateRole);
    }

private:
    static QStyle *style(const QStyleOptionViewItem &option)
    {
        return option.widget ? option.widget->style() : QApplication::style();
    }

    // Painting and hit testing both use this rectangle, so the box answers exactly where it is
    // drawn. The style gives only the size: a box 16 wide in a cell 40 wide leaves 12 on each
    // side.
    QRect boxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QSize size =
            style(option)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, option.widget).size();
        return QStyle::alignedRect(cell.direction, Qt::AlignCenter, size, option.rect);
    }
};

} // namespace

WordwellView::WordwellView(QWidget *parent) : QTableView(parent)
{
    setItemDelegateForColumn(ImageListModel::CheckColumn, new CheckCellDelegate(this));
    // selectedRow and the drag code count on there being at most one selected row.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

int WordwellView::selectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void WordwellView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The keyboard's place is the row's name: the check cell would show it as an empty strip beside
    // the box, and Space toggles the box from the name anyway.
    if (current.isValid() && current.column() != ImageListModel::NameColumn) {
        // This calls currentChanged again with the name cell, and that inner call reaches the base
        // class. NoUpdate moves the current cell without touching the selection.
        selectionModel()->setCurrentIndex(current.siblingAtColumn(ImageListModel::NameColumn),
                                          QItemSelectionModel::NoUpdate);
        return;
    }
    QTableView::currentChanged(current, previous);
}

void WordwellView::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Delete carries KeypadModifier, so that one is let through.
    const bool ours = (event->key() == Qt::Key_Space || event->key() == Qt::Key_Delete) &&
                      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int row = selectedRow();
    if (ours && row >= 0 && rowKey && rowKey(row, event->key())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void WordwellView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && cellClick &&
        cellClick(index.row(), index.column(), int(event->position().x()), int(event->position().y()),
                  event->modifiers())) {
        event->accept();
        return;
    }
    // Ctrl and the Super key mean something else here; the list itself selects as a plain click would.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), Qt::NoModifier, event->pointingDevice());
    QTableView::mousePressEvent(&plain);
}

void WordwellView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class handles the event first, so handlers of the signal see the view as it is
    // afterwards. The signal carries no row.
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClicked(event->modifiers());
}

void WordwellView::startDrag(Qt::DropActions supportedActions)
{
    // Sent before the base call, which does not return until the drag has ended.
    emit dragStarted(selectedRow());
    QTableView::startDrag(supportedActions);
}

void WordwellView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void WordwellView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class works out the drop indicator's position, which dropEvent reads, but may
    // refuse the spot; the view's own drags are accepted again afterwards.
    QTableView::dragMoveEvent(event);
    if (event->source() == this)
        event->acceptProposedAction();
}

void WordwellView::dropEvent(QDropEvent *event)
{
    const int from = selectedRow();
    if (event->source() != this || from < 0) {
        event->ignore();
        return;
    }
    const QModelIndex over = indexAt(event->position().toPoint());
    // A drop below the last row keeps this value and moves the row to the end.
    int to = model()->rowCount();
    if (over.isValid())
        to = dropIndicatorPosition() == QAbstractItemView::BelowItem ? over.row() + 1 : over.row();
    // `to` counts positions before the move. Row 1 dropped below row 3 gives `to` 4 and ends up as
    // row 3, as its own removal shifts the others up; row 3 dropped above row 1 ends up as row 1.
    // If the model declines, the selection stays.
    if (model()->moveRows({}, from, 1, {}, to))
        selectRow(to > from ? to - 1 : to);
    // The row has been moved here already; a copy action keeps the view from removing the source.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base dropEvent is not called, so the dragging state and the drop indicator are cleared
    // here.
    setState(NoState);
    viewport()->update();
}

} // namespace vantrel
