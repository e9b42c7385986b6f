#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

namespace vantrel {

// One output of the compositor as it tells it.
struct WaylandOutput
{
    QString name;
    QRect logical; // its place and size in the compositor's logical pixels
    QSize pixels;  // the pixels it shows, turned as the output is
    double hz = 0; // 0: not told
};

// The compositor's outputs on a Wayland connection of its own (wl_output and xdg-output), for a session
// without XWayland where the layer shell can put a picture on any of them.
class WaylandOutputs
{
public:
    WaylandOutputs();
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs &) = delete;
    WaylandOutputs &operator=(const WaylandOutputs &) = delete;

    // Whether the compositor tells where its outputs lie and offers the layer shell.
    bool ok() const;
    // The outputs as the compositor tells them now, in the order it announced them; those it has not
    // yet told all about left out.
    QList<WaylandOutput> now();

private:
    struct W;
    std::unique_ptr<W> m_w;
};

// A picture above every window of a Wayland session without XWayland: a surface of the layer shell's
// overlay layer on a Wayland connection of its own, that never takes the keyboard, lets every click
// through and keeps no space for itself. Its pixels come from shared memory, which may be filled
// ahead of the flash.
class LayerSurface
{
public:
    LayerSurface();
    ~LayerSurface();
    LayerSurface(const LayerSurface &) = delete;
    LayerSurface &operator=(const LayerSurface &) = delete;

    // Whether the compositor offers what it needs.
    bool ok() const;

    // Copies `pixels` (premultiplied 32-bit, as the overlay composes them) into a buffer now, so that
    // showing them later is only handing that buffer over.
    void prepare(const QImage &pixels);
    bool prepared(const QImage &pixels) const;

    using Output = WaylandOutput;
    // The compositor's outputs as it tells them now (what it told since the last call read first).
    QList<Output> outputs();
    // The same as heard so far: what the compositor has sent read first, without waiting for more.
    QList<Output> outputsHeard();

    // `pixels` on output `output` (an index of outputs(); -1: the one the compositor chooses), at
    // `place` in that output's logical pixels from its top-left corner, scaled to the size of `place`
    // (by whole device pixels at a whole scale).
    struct Piece
    {
        QImage pixels;
        int output = -1;
        QRect place;
    };
    // Every piece at once, each a surface of its own. Returns once the compositor has them all; false
    // when it could not be done.
    bool show(const QList<Piece> &pieces);
    bool show(const QImage &pixels, int output, const QRect &place)
    {
        return show({{pixels, output, place}});
    }
    // At `at` on the output the compositor chooses, one buffer pixel on one logical pixel.
    bool show(const QImage &pixels, QPoint at) { return show(pixels, -1, QRect(at, pixels.size())); }
    // Takes the pictures off the screen; returns once the compositor has been told.
    void hide();

private:
    struct L;
    std::unique_ptr<L> m_l;
};

} // namespace vantrel
