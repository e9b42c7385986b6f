#include "FitLayout.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidgetItem>
#include <algorithm>

namespace vantrel {

namespace {

// A label keeps its text to the side its text's own language reads from, not the window's: a number
// or an untranslated word would keep to the left of a box the mirror has moved to the right. Here its
// side is mirrored with the box, and given back when the window is left to right again.
void mirrorAlignment(QLabel *label, Qt::LayoutDirection direction)
{
    static constexpr char kDesigned[] = "vantrelDesignedAlignment";
    const QVariant designed = label->property(kDesigned);
    const Qt::Alignment align = designed.isValid() ? Qt::Alignment(designed.toInt()) : label->alignment();
    const Qt::Alignment side = align & (Qt::AlignLeft | Qt::AlignRight);
    if (direction == Qt::RightToLeft && side && !(align & Qt::AlignAbsolute)) {
        label->setProperty(kDesigned, int(align));
        label->setAlignment((align & ~Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute |
                            (side == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft));
    } else if (direction == Qt::LeftToRight && designed.isValid()) {
        label->setProperty(kDesigned, QVariant());
        label->setAlignment(align);
    }
}

} // namespace

FitLayout::FitLayout(QWidget *parent, QSize designSize) : QLayout(parent), m_designSize(designSize)
{
    setContentsMargins(0, 0, 0, 0);
}

FitLayout::~FitLayout()
{
    for (const Entry &e : std::as_const(m_entries))
        delete e.item;
}

void FitLayout::add(QWidget *widget, const QRect &design, int flags, QWidget *container)
{
    int inside = -1;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item->widget() == container)
            inside = i;
    // What a container holds stays its child.
    if (!container)
        addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), design, flags, inside});
    invalidate();
}

void FitLayout::addItem(QLayoutItem *item)
{
    m_entries.append({item, item->geometry(), Plain, -1});
}

QLayoutItem *FitLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem *FitLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.takeAt(index).item;
}

int FitLayout::count() const
{
    return int(m_entries.size());
}

QSize FitLayout::needed(const Entry &e) const
{
    QWidget *w = e.item->widget();
    if (!w || (e.flags & FixedSize))
        return e.design.size();
    QSize hint = w->sizeHint();
    if (auto *label = qobject_cast<QLabel *>(w); label && label->wordWrap())
        hint = QSize(e.design.width(), label->heightForWidth(e.design.width()));
    if (auto *box = qobject_cast<QGroupBox *>(w))
        // Its title, and the frame's corners on either side of it.
        hint = QSize(box->fontMetrics().horizontalAdvance(box->title()) + 24, hint.height());
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        // The style's hint has a least width and a height the design's buttons never had: what is
        // needed is the text, the room the style keeps around it, and a little air.
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = QRect(QPoint(), e.design.size());
        option.text = button->text();
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect inner = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        hint = QSize(text.width() + e.design.width() - inner.width() + 8,
                     text.height() + e.design.height() - inner.height());
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        // Its text and frame; the style's hint asks for room to type seventeen letters.
        hint = QSize(e.design.width(), edit->fontMetrics().height() +
                                           2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2);
    if (e.flags & FixedWidth)
        hint.setWidth(e.design.width());
    return hint;
}

FitResult FitLayout::arrange(int height) const
{
    QList<FitItem> items;
    for (const Entry &e : m_entries) {
        FitItem item;
        item.design = e.design;
        item.needed = needed(e);
        item.stretch = e.flags & Stretch;
        item.fullHeight = e.flags & FullHeight;
        items.append(item);
    }
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].container >= 0)
            items[m_entries[i].container].contains.append(i);
    return fit(items, m_designSize, height);
}

QSize FitLayout::sizeHint() const
{
    return arrange(0).size;
}

QSize FitLayout::minimumSize() const
{
    return arrange(0).size;
}

QSize FitLayout::maximumSize() const
{
    // Only a list that takes the height lets the window be taller.
    const bool stretches =
        std::any_of(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.flags & Stretch; });
    const QSize natural = arrange(0).size;
    return {natural.width(), stretches ? QLAYOUTSIZE_MAX : natural.height()};
}

void FitLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const FitResult placed = arrange(rect.height());
    // Right to left, the window is the design's mirror image: each control in the window, and what a
    // container holds within the container, as a translation into Arabic or Hebrew needs it.
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    for (int i = 0; i < m_entries.size(); ++i) {
        QRect r = QStyle::visualRect(direction, rect, placed.rects[i].translated(rect.topLeft()));
        // Inside a container, the container's coordinates.
        if (const int c = m_entries[i].container; c >= 0) {
            const QWidget *container = m_entries[c].item->widget();
            r = QStyle::visualRect(container ? container->layoutDirection() : direction,
                                   QRect(QPoint(), placed.rects[c].size()),
                                   placed.rects[i].translated(-placed.rects[c].topLeft()));
        }
        m_entries[i].item->setGeometry(r);
        if (auto *label = qobject_cast<QLabel *>(m_entries[i].item->widget()))
            mirrorAlignment(label, label->layoutDirection());
    }
}

} // namespace vantrel
