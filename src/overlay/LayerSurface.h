#pragma once

#include <QImage>
#include <QPoint>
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

    // `pixels` at `at` (the output's pixels from its top-left corner). Returns once the compositor has
    // them; false when it could not be done.
    bool show(const QImage &pixels, QPoint at);
    // Takes the picture off the screen; returns once the compositor has been told.
    void hide();

private:
    struct L;
    std::unique_ptr<L> m_l;
};

} // namespace vantrel
