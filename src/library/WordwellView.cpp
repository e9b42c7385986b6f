/*
 * Offers key presses and clicks to the handlers first and falls back to the table's own behaviour
 * when a handler is unset or returns false. Drags are accepted only from the view itself, and a
 * drop becomes one moveRows call on the model, after which the selection follows the moved row.
 */
#include "WordwellView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vantrel {

WordwellView::WordwellView(QWidget *parent) : QTableView(parent)
{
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

void WordwellView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out, so Delete on the keypad counts as unmodified too.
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
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClicked(event->modifiers());
}

void WordwellView::startDrag(Qt::DropActions supportedActions)
{
    // Emitted first, because the base call runs the whole drag and returns only when it has ended.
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
    // The base call works out the drop indicator that dropEvent reads; it may also refuse the
    // event, so accepting comes after it.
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
    // A drop below the last row appends.
    int to = model()->rowCount();
    if (over.isValid())
        to = dropIndicatorPosition() == QAbstractItemView::BelowItem ? over.row() + 1 : over.row();
    // `to` counts rows before the move: taking row 1 to position 4 leaves it at row 3, hence the
    // step back when moving down.
    if (model()->moveRows({}, from, 1, {}, to))
        selectRow(to > from ? to - 1 : to);
    // The row has been moved here already; a copy action keeps the view from removing the source.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base dropEvent is not called, so the drag state is reset and the view repainted here.
    setState(NoState);
    viewport()->update();
}

} // namespace vantrel
