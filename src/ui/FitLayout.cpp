#include "FitLayout.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>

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

double FitLayout::grown() const
{
    const QWidget *w = parentWidget();
    if (!(m_designPoints > 0) || !w)
        return 1;
    return std::max(1.0, QFontInfo(w->font()).pointSizeF() / m_designPoints);
}

QRect FitLayout::designOf(const Entry &e) const
{
    const double by = grown();
    if (by == 1)
        return e.design;
    const auto scaled = [by](int v) { return int(std::lround(v * by)); };
    return QRect(scaled(e.design.x()), scaled(e.design.y()), scaled(e.design.width()),
                 scaled(e.design.height()));
}

QSize FitLayout::designSize() const
{
    const double by = grown();
    return QSize(int(std::lround(m_designSize.width() * by)), int(std::lround(m_designSize.height() * by)));
}

void FitLayout::setGrowsWithFont(double designPoints)
{
    m_designPoints = designPoints;
    invalidate();
}

QSize FitLayout::needed(const Entry &e) const
{
    QWidget *w = e.item->widget();
    if (!w || (e.flags & FixedSize))
        return designOf(e).size();
    QSize hint = w->sizeHint();
    if (auto *label = qobject_cast<QLabel *>(w); label && label->wordWrap())
        hint = QSize(designOf(e).width(), label->heightForWidth(designOf(e).width()));
    if (auto *box = qobject_cast<QGroupBox *>(w))
        // Its title, and the frame's corners on either side of it.
        hint = QSize(box->fontMetrics().horizontalAdvance(box->title()) + 24, hint.height());
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        // The style's hint has a least width and a height the design's buttons never had: what is
        // needed is the text, the room the style keeps around it, and a little air.
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = QRect(QPoint(), designOf(e).size());
        option.text = button->text();
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect inner = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // The air grows with a larger font, or its text seems to fill the button edge to edge.
        const int air = std::max(8, button->fontMetrics().height() / 2);
        hint = QSize(text.width() + designOf(e).width() - inner.width() + air,
                     text.height() + designOf(e).height() - inner.height());
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        // Its text and frame; the style's hint asks for room to type seventeen letters.
        hint =
            QSize(designOf(e).width(), edit->fontMetrics().height() +
                                           2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2);
    if (e.flags & FixedWidth)
        hint.setWidth(designOf(e).width());
    return hint;
}

FitResult FitLayout::arrange(int height) const
{
    QList<FitItem> items;
    for (const Entry &e : m_entries) {
        FitItem item;
        item.design = designOf(e);
        item.needed = needed(e);
        item.stretch = e.flags & Stretch;
        item.fullHeight = e.flags & FullHeight;
        items.append(item);
    }
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].container >= 0)
            items[m_entries[i].container].contains.append(i);
    return fit(items, designSize(), height, grown());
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

void FitLayout::spread(QList<QRect> &rects, int width) const
{
    const int designWidth = designSize().width();
    const int extra = width - designWidth;
    // The rows drawn across the window: their margins made even, each at least as wide as it needs.
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (!(e.flags & Spread) || e.container >= 0 || extra <= 0)
            continue;
        const int margin = (designOf(e).left() + designWidth - (designOf(e).right() + 1)) / 2;
        const int w = std::max(rects[i].width(), width - 2 * margin);
        const int shift = (width - w) / 2 - rects[i].left();
        rects[i] = QRect((width - w) / 2, rects[i].top(), w, rects[i].height());
        for (int j = 0; j < m_entries.size(); ++j)
            if (m_entries[j].container == i)
                rects[j].translate(shift, 0);
    }
    // A scale's labels keep their place along the widened slider: each text centred where its place,
    // as far along as it was drawn, now lies, so that the last one still ends at the slider's end.
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (!(e.flags & OnScale) || e.container >= 0 || extra <= 0)
            continue;
        const double along = designOf(e).left() + designOf(e).width() / 2.0;
        const int text = std::min(needed(e).width(), rects[i].width());
        const int left = int(std::lround(along + extra * along / designWidth - text / 2.0));
        rects[i].moveLeft(std::clamp(left, 0, std::max(0, width - rects[i].width())));
    }
    // A centred row, as placed (the places of its parts grown apart as their text needed), is centred
    // again as it was drawn: by the window's centre, off it by as much as the design had it.
    QList<bool> done(m_entries.size(), false);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!(m_entries[i].flags & Centred) || done[i] || m_entries[i].container >= 0)
            continue;
        QList<int> row;
        for (int j = i; j < m_entries.size(); ++j)
            if ((m_entries[j].flags & Centred) && m_entries[j].container < 0 &&
                designOf(m_entries[j]).top() == designOf(m_entries[i]).top()) {
                row.append(j);
                done[j] = true;
            }
        int left = rects[row.first()].left(), right = rects[row.first()].right() + 1;
        int designLeft = designOf(m_entries[row.first()]).left(),
            designRight = designOf(m_entries[row.first()]).right() + 1;
        for (const int j : std::as_const(row)) {
            left = std::min(left, rects[j].left());
            right = std::max(right, rects[j].right() + 1);
            designLeft = std::min(designLeft, designOf(m_entries[j]).left());
            designRight = std::max(designRight, designOf(m_entries[j]).right() + 1);
        }
        // Twice the offsets, so that a design's half pixel is kept and it stays exact at its font.
        const int offset2 = designLeft + designRight - designWidth;
        const int target =
            std::clamp((width - (right - left) + offset2) / 2, 0, std::max(0, width - (right - left)));
        for (const int j : std::as_const(row))
            rects[j].translate(target - left, 0);
    }
}

void FitLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    FitResult placed = arrange(rect.height());
    spread(placed.rects, rect.width());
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
