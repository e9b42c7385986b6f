#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

namespace vantrel {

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

    // The compositor's outputs as it tells them now (what it told since the last call read first).
    struct Output
    {
        QString name;
        QRect logical; // its place and size in the compositor's logical pixels
    };
    QList<Output> outputs();

    // `pixels` on output `output` (an index of outputs(); -1: the one the compositor chooses), at
    // `place` in that output's logical pixels from its top-left corner, scaled to the size of `place`
    // (by whole device pixels at a whole scale). Returns once the compositor has them; false when it
    // could not be done.
    bool show(const QImage &pixels, int output, const QRect &place);
    // At `at` on the output the compositor chooses, one buffer pixel on one logical pixel.
    bool show(const QImage &pixels, QPoint at) { return show(pixels, -1, QRect(at, pixels.size())); }
    // Takes the picture off the screen; returns once the compositor has been told.
    void hide();

private:
    struct L;
    std::unique_ptr<L> m_l;
};

} // namespace vantrel
