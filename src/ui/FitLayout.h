#pragma once

#include "core/Fit.h"

#include <QLayout>
#include <QList>

namespace vantrel {

// A layout of controls at the places a window was designed with, that grows them and moves them on
// as their text needs (see fit()): at the design's font the window looks exactly as designed, at a
// desktop's larger one nothing is cut or overlaps, and the window grows to hold it all.
class FitLayout : public QLayout
{
public:
    explicit FitLayout(QWidget *parent, QSize designSize);
    ~FitLayout() override;

    enum Flag
    {
        Plain = 0,
        Stretch = 1,    // takes the window's height beyond its natural one
        FullHeight = 2, // spans the window's height, its margins kept
        FixedWidth = 4, // never wider than designed (a list, a slider): only its height follows its content
        FixedSize = 8,  // as designed, whatever it holds (a picture's frame)
        // In a window widened beyond its design for another row:
        Spread = 16, // drawn across the width (a box, a line, a slider): it spans the new width, margins even
        OnScale = 32, // a slider's scale label: it keeps its place along the spread slider below it
        Centred = 64, // a centred row (a caption, a button): the row stays centred
    };
    // Adds `widget` at `design` (in the window's coordinates); its parent may be a container added
    // before it, whose rectangle then holds it.
    void add(QWidget *widget, const QRect &design, int flags = Plain, QWidget *container = nullptr);

    // The whole design, its places and gaps, grows with a font larger than `designPoints` (a dialog
    // whose text would otherwise fill its buttons and crowd them): at that font it stays as designed.
    void setGrowsWithFont(double designPoints);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect &rect) override;
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

private:
    struct Entry
    {
        QLayoutItem *item;
        QRect design;
        int flags;
        int container;
    };
    FitResult arrange(int height) const;
    void spread(QList<QRect> &rects, int width) const;
    QSize needed(const Entry &e) const;
    double grown() const;
    QRect designOf(const Entry &e) const;
    QSize designSize() const;

    QSize m_designSize;
    QList<Entry> m_entries;
    double m_designPoints = 0;
};

} // namespace vantrel
