#include "Fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantrel {

namespace {

// The least room kept between two controls that moved towards each other.
constexpr int kLeastGap = 4;
// The least room after text that outgrew its box.
constexpr int kTextGap = 4;
// The least margin kept at the window's edge: text a little wider than designed takes some of the
// margin before the window grows.
constexpr int kLeastMargin = 10;

bool overlap(int a0, int a1, int b0, int b1)
{
    return a0 < b1 && b0 < a1;
}

// Whether two ranges share a row or a column: more than a touch (`touch`) of a design drawn by hand.
bool share(int a0, int a1, int b0, int b1, int touch)
{
    return a0 < b1 - touch && b0 < a1 - touch;
}

} // namespace

FitResult fit(const QList<FitItem> &items, QSize designSize, int height, double grown)
{
    // A design grown with its font grows its touches and least gaps with it: two pixels of overlap
    // drawn by hand are five at 24 pt, and still no shared row.
    const int leastGap = int(std::lround(kLeastGap * std::max(1.0, grown)));
    const auto share = [leastGap](int a0, int a1, int b0, int b1) {
        return vantrel::share(a0, a1, b0, b1, leastGap);
    };
    const int n = int(items.size());
    QList<QRect> out(n);
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    QList<int> containerOf(n, -1);
    for (int c = 0; c < n; ++c)
        for (const int i : items[c].contains)
            containerOf[i] = c;
    const auto related = [&](int a, int b) { return containerOf[a] == b || containerOf[b] == a; };
    // Sizes: at least the design's, at least the content's; what must be kept clear, the content
    // (for a container, with what it holds).
    QList<QSize> size(n), need(n);
    for (int i = 0; i < n; ++i) {
        size[i] = items[i].design.size().expandedTo(items[i].needed);
        need[i] = items[i].needed;
    }

    // Where `i` may start on one axis after `j`, which comes before it on that axis: past what `j`
    // holds (its content, or its design up to where `i` was drawn), with the design's gap up to the
    // least one. Design boxes may overlap where their texts do not.
    // Content that outgrew its box keeps a word's space from the next: a box drawn close to the next
    // one may have held its text with room to spare.
    const auto after = [&](int jStart, int jNeeded, int eStart, int eLength, int dStart) {
        const int held = std::min(eLength, dStart - eStart);
        const int gap = std::clamp(dStart - (eStart + eLength), 0, leastGap);
        return std::max(jStart + held + gap, jStart + jNeeded + (jNeeded > held ? kTextGap : gap));
    };

    // A container's size follows what it holds, which follows where it lies: a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        // Across: an item starts past every item left of it in its band (the rows its design spans).
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return items[a].design.left() < items[b].design.left(); });
        for (const int i : order) {
            const QRect &d = items[i].design;
            int left = d.left();
            for (const int j : order) {
                const QRect &e = items[j].design;
                if (e.left() >= d.left() || related(i, j) ||
                    !share(d.top(), d.top() + d.height(), e.top(), e.top() + e.height()))
                    continue;
                left = std::max(left, after(out[j].left(), need[j].width(), e.left(), e.width(), d.left()));
            }
            if (const int c = containerOf[i]; c >= 0)
                left = std::max(left, out[c].left() + (d.left() - items[c].design.left()));
            out[i].setLeft(left);
            out[i].setWidth(size[i].width());
            // Drawn on one left edge (a column of figures), they stay on one: the edge moves as far
            // as the furthest moved of them. Those before it in the order are done, so it is now.
            for (const int k : order) {
                if (k == i)
                    break;
                if (items[k].design.left() == d.left() && containerOf[k] == containerOf[i] &&
                    out[k].left() != left) {
                    const int edge = std::max(out[k].left(), left);
                    for (const int m : order) {
                        if (items[m].design.left() == d.left() && containerOf[m] == containerOf[i])
                            out[m].moveLeft(edge);
                        if (m == i)
                            break;
                    }
                    left = edge;
                }
            }
        }
        // A box wider than its content ends where the next one in its band starts.
        for (const int i : order)
            for (const int j : order) {
                const QRect &d = items[i].design, &e = items[j].design;
                if (e.left() > d.left() && !related(i, j) && out[j].left() < out[i].right() + 1 &&
                    share(d.top(), d.top() + d.height(), e.top(), e.top() + e.height()))
                    out[i].setWidth(std::max(need[i].width(), out[j].left() - out[i].left()));
            }
        // Down: the same, within the columns the items now take.
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return items[a].design.top() < items[b].design.top(); });
        for (const int i : order) {
            const QRect &d = items[i].design;
            int top = d.top();
            for (const int j : order) {
                const QRect &e = items[j].design;
                if (e.top() >= d.top() || related(i, j) || items[j].fullHeight ||
                    !overlap(out[i].left(), out[i].right() + 1, out[j].left(), out[j].right() + 1))
                    continue;
                top = std::max(top, after(out[j].top(), need[j].height(), e.top(), e.height(), d.top()));
            }
            if (const int c = containerOf[i]; c >= 0)
                top = std::max(top, out[c].top() + (d.top() - items[c].design.top()));
            out[i].moveTop(top);
            out[i].setHeight(size[i].height());
        }
        // A box taller than its content ends where the next one in its column starts.
        for (const int i : order)
            for (const int j : order) {
                if (items[j].design.top() > items[i].design.top() && !related(i, j) && !items[i].fullHeight &&
                    out[j].top() < out[i].bottom() + 1 &&
                    overlap(out[i].left(), out[i].right() + 1, out[j].left(), out[j].right() + 1))
                    out[i].setHeight(std::max(need[i].height(), out[j].top() - out[i].top()));
            }
        // A container grows around what it holds, its design margins kept.
        for (int c = 0; c < n; ++c) {
            const QRect &d = items[c].design;
            QSize grown = d.size().expandedTo(items[c].needed);
            for (const int i : items[c].contains) {
                const QRect &e = items[i].design;
                grown =
                    grown.expandedTo(QSize(out[i].right() + 1 + (d.right() - e.right()) - out[c].left(),
                                           out[i].bottom() + 1 + (d.bottom() - e.bottom()) - out[c].top()));
            }
            size[c] = grown;
            if (!items[c].contains.isEmpty())
                need[c] = grown;
        }
    }

    // The window keeps the design's margins beyond the last item of each band and column, or the least
    // margin where that item grew.
    const auto margin = [](int designed) { return std::clamp(designed, 0, kLeastMargin); };
    QSize natural = designSize;
    for (int i = 0; i < n; ++i) {
        const QRect &d = items[i].design;
        if (d.left() >= designSize.width() || items[i].fullHeight || containerOf[i] >= 0)
            continue; // beyond the window by design, never seen; or counted through its container
        bool lastAcross = true, lastDown = true;
        for (int j = 0; j < n; ++j) {
            const QRect &e = items[j].design;
            if (j == i || containerOf[j] >= 0 || e.left() >= designSize.width() || items[j].fullHeight)
                continue;
            if (e.left() > d.left() && share(d.top(), d.top() + d.height(), e.top(), e.top() + e.height()))
                lastAcross = false;
            if (e.top() > d.top() &&
                overlap(out[i].left(), out[i].right() + 1, out[j].left(), out[j].right() + 1))
                lastDown = false;
        }
        if (lastAcross)
            natural.setWidth(
                std::max(natural.width(), out[i].right() + 1 + margin(designSize.width() - (d.right() + 1))));
        if (lastDown)
            natural.setHeight(std::max(natural.height(),
                                       out[i].bottom() + 1 + margin(designSize.height() - (d.bottom() + 1))));
        // Whatever it is, it must be inside.
        natural = natural.expandedTo(QSize(out[i].right() + 1, out[i].bottom() + 1));
    }
    FitResult result;
    result.size = QSize(natural.width(), std::max(natural.height(), height));
    // Height beyond the natural one goes to the stretching item, and moves what lies below it.
    const int extra = result.size.height() - natural.height();
    if (extra > 0) {
        for (int s = 0; s < n; ++s) {
            if (!items[s].stretch)
                continue;
            const int below = out[s].bottom();
            out[s].setHeight(out[s].height() + extra);
            for (int i = 0; i < n; ++i)
                if (i != s && !items[i].fullHeight && out[i].top() > below &&
                    overlap(out[i].left(), out[i].right() + 1, out[s].left(), out[s].right() + 1))
                    out[i].translate(0, extra);
        }
    }
    for (int i = 0; i < n; ++i)
        if (items[i].fullHeight)
            out[i] = QRect(out[i].left(), items[i].design.top(), out[i].width(),
                           result.size.height() - items[i].design.top() -
                               (designSize.height() - (items[i].design.bottom() + 1)));
    result.rects = out;
    return result;
}

} // namespace vantrel
