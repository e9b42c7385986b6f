#pragma once

#include <QTableView>
#include <functional>

namespace vantrel {

// The picture list's view: reports cell clicks before it acts on them, so a handler can consume one,
// and reorders by dragging whole rows through the model's moveRows.
class WordwellView : public QTableView
{
    Q_OBJECT
public:
    explicit WordwellView(QWidget *parent = nullptr);

    // (row, column, x, y, modifiers) -> true consumes the click: no selection, no check box toggle.
    std::function<bool(int, int, int, int, Qt::KeyboardModifiers)> cellClick;

    // (row, key) -> true consumes a key pressed without modifiers on the selected row: Space and Delete.
    std::function<bool(int, int)> rowKey;

    int selectedRow() const;

signals:
    void dragStarted(int row);
    void doubleClicked(Qt::KeyboardModifiers modifiers);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace vantrel
