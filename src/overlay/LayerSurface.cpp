#include "LayerSurface.h"

#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace vantrel {

struct LayerSurface::L
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    zwlr_layer_shell_v1 *shell = nullptr;
    zxdg_output_manager_v1 *outputManager = nullptr;
    wp_viewporter *viewporter = nullptr;

    // Each output with where it is in the compositor's logical pixels, in the order they came.
    struct Output
    {
        uint32_t name = 0; // the registry's
        wl_output *output = nullptr;
        zxdg_output_v1 *xdg = nullptr;
        QString label;
        QPoint position;
        QSize size;
        ~Output()
        {
            if (xdg)
                zxdg_output_v1_destroy(xdg);
            if (output)
                wl_output_destroy(output);
        }
    };
    std::vector<std::unique_ptr<Output>> outputs;

    // The picture now on screen, if any.
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    wp_viewport *viewport = nullptr;
    uint32_t configureSerial = 0;
    bool configured = false;
    bool closed = false;

    // The last picture's buffer in shared memory.
    struct Buffer
    {
        wl_buffer *buffer = nullptr;
        void *memory = MAP_FAILED;
        size_t bytes = 0;
        QSize size;
        qint64 key = 0; // the image it holds
    } buffer;

    ~L()
    {
        dropSurface();
        dropBuffer();
        outputs.clear();
        if (viewporter)
            wp_viewporter_destroy(viewporter);
        if (outputManager)
            zxdg_output_manager_v1_destroy(outputManager);
        if (shell)
            zwlr_layer_shell_v1_destroy(shell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    void dropSurface()
    {
        if (viewport)
            wp_viewport_destroy(viewport);
        viewport = nullptr;
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (surface)
            wl_surface_destroy(surface);
        layer = nullptr;
        surface = nullptr;
        configured = closed = false;
    }

    void dropBuffer()
    {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        if (buffer.memory != MAP_FAILED)
            munmap(buffer.memory, buffer.bytes);
        buffer = Buffer();
    }

    // A buffer of `size` in a shared memory file of its own; a new one for every picture, so that none
    // is written while the compositor may still read it.
    bool makeBuffer(QSize size)
    {
        dropBuffer();
        const size_t stride = size_t(size.width()) * 4;
        const size_t bytes = stride * size_t(size.height());
        const int fd = memfd_create("vantrel-picture", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        if (ftruncate(fd, off_t(bytes)) != 0) {
            close(fd);
            return false;
        }
        void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
        // Premultiplied, the bytes of a 32-bit ARGB value on a little-endian machine: Qt's ARGB32.
        buffer.buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), int32_t(stride),
                                                  WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        buffer.memory = memory;
        buffer.bytes = bytes;
        buffer.size = size;
        return buffer.buffer != nullptr;
    }

    bool fill(const QImage &pixels)
    {
        if (buffer.key == pixels.cacheKey() && buffer.size == pixels.size() && buffer.buffer)
            return true;
        const QImage argb = pixels.format() == QImage::Format_ARGB32_Premultiplied
                                ? pixels
                                : pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!makeBuffer(argb.size()))
            return false;
        const size_t stride = size_t(argb.width()) * 4;
        for (int y = 0; y < argb.height(); ++y)
            std::memcpy(static_cast<char *>(buffer.memory) + stride * size_t(y), argb.constScanLine(y),
                        stride);
        buffer.key = pixels.cacheKey();
        return true;
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *l = static_cast<L *>(data);
        if (!std::strcmp(interface, wl_compositor_interface.name))
            l->compositor = static_cast<wl_compositor *>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min<uint32_t>(version, 4)));
        else if (!std::strcmp(interface, wl_shm_interface.name))
            l->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name))
            l->shell = static_cast<zwlr_layer_shell_v1 *>(wl_registry_bind(
                registry, name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(version, 3)));
        else if (!std::strcmp(interface, wp_viewporter_interface.name))
            l->viewporter =
                static_cast<wp_viewporter *>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
        else if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name)) {
            l->outputManager = static_cast<zxdg_output_manager_v1 *>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 2)));
            for (const std::unique_ptr<Output> &o : l->outputs)
                l->describe(*o);
        } else if (!std::strcmp(interface, wl_output_interface.name)) {
            auto o = std::make_unique<Output>();
            o->name = name;
            o->output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
            l->describe(*o);
            l->outputs.push_back(std::move(o));
        }
    }
    static void globalRemoved(void *data, wl_registry *, uint32_t name)
    {
        auto *l = static_cast<L *>(data);
        for (auto it = l->outputs.begin(); it != l->outputs.end(); ++it)
            if ((*it)->name == name) {
                l->outputs.erase(it);
                return;
            }
    }
    static constexpr wl_registry_listener kRegistry = {global, globalRemoved};

    // Where an output lies the compositor says through xdg-output, in the logical pixels that the
    // layer shell's sizes and margins are in.
    void describe(Output &o)
    {
        if (!outputManager || o.xdg)
            return;
        o.xdg = zxdg_output_manager_v1_get_xdg_output(outputManager, o.output);
        zxdg_output_v1_add_listener(o.xdg, &kOutput, &o);
    }
    static void logicalPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y)
    {
        static_cast<Output *>(data)->position = QPoint(x, y);
    }
    static void logicalSize(void *data, zxdg_output_v1 *, int32_t width, int32_t height)
    {
        static_cast<Output *>(data)->size = QSize(width, height);
    }
    static void outputDone(void *, zxdg_output_v1 *) {}
    static void outputName(void *data, zxdg_output_v1 *, const char *name)
    {
        static_cast<Output *>(data)->label = QString::fromUtf8(name);
    }
    static void outputDescription(void *, zxdg_output_v1 *, const char *) {}
    static constexpr zxdg_output_v1_listener kOutput = {logicalPosition, logicalSize, outputDone, outputName,
                                                        outputDescription};

    static void configure(void *data, zwlr_layer_surface_v1 *, uint32_t serial, uint32_t, uint32_t)
    {
        auto *l = static_cast<L *>(data);
        l->configureSerial = serial;
        l->configured = true;
    }
    static void closedEvent(void *data, zwlr_layer_surface_v1 *) { static_cast<L *>(data)->closed = true; }
    static constexpr zwlr_layer_surface_v1_listener kLayer = {configure, closedEvent};
};

LayerSurface::LayerSurface()
{
    auto l = std::make_unique<L>();
    l->display = wl_display_connect(nullptr);
    if (!l->display)
        return;
    l->registry = wl_display_get_registry(l->display);
    wl_registry_add_listener(l->registry, &L::kRegistry, l.get());
    wl_display_roundtrip(l->display);
    m_l = std::move(l);
}

LayerSurface::~LayerSurface() = default;

bool LayerSurface::ok() const
{
    return m_l && m_l->compositor && m_l->shm && m_l->shell;
}

void LayerSurface::prepare(const QImage &pixels)
{
    if (ok() && !pixels.isNull())
        m_l->fill(pixels);
}

bool LayerSurface::prepared(const QImage &pixels) const
{
    return ok() && m_l->buffer.buffer && m_l->buffer.key == pixels.cacheKey() &&
           m_l->buffer.size == pixels.size();
}

QList<LayerSurface::Output> LayerSurface::outputs()
{
    QList<Output> all;
    if (!ok())
        return all;
    L &l = *m_l;
    // Outputs that came or went since; an output that came is told where it lies a round trip later.
    wl_display_roundtrip(l.display);
    const auto described = [&] {
        return std::all_of(l.outputs.begin(), l.outputs.end(),
                           [](const std::unique_ptr<L::Output> &o) { return !o->size.isEmpty(); });
    };
    if (l.outputManager && !described())
        wl_display_roundtrip(l.display);
    for (const std::unique_ptr<L::Output> &o : l.outputs)
        all.append({o->label, QRect(o->position, o->size)});
    return all;
}

bool LayerSurface::show(const QImage &pixels, int output, const QRect &place)
{
    if (!ok() || pixels.isNull() || place.isEmpty() || !m_l->fill(pixels))
        return false;
    L &l = *m_l;
    l.dropSurface();
    l.surface = wl_compositor_create_surface(l.compositor);
    // Clicks go to whatever lies below.
    wl_region *nowhere = wl_compositor_create_region(l.compositor);
    wl_surface_set_input_region(l.surface, nowhere);
    wl_region_destroy(nowhere);
    wl_output *on =
        output >= 0 && size_t(output) < l.outputs.size() ? l.outputs[size_t(output)]->output : nullptr;
    l.layer = zwlr_layer_shell_v1_get_layer_surface(l.shell, l.surface, on, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                    "vantrel");
    zwlr_layer_surface_v1_add_listener(l.layer, &L::kLayer, &l);
    zwlr_layer_surface_v1_set_anchor(l.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_size(l.layer, uint32_t(place.width()), uint32_t(place.height()));
    // Measured from the output's edges whatever panels keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(l.layer, -1);
    zwlr_layer_surface_v1_set_margin(l.layer, place.y(), 0, 0, place.x());
    zwlr_layer_surface_v1_set_keyboard_interactivity(l.layer, 0);
    // Scaled to its place: at a whole scale by the buffer's own, which keeps one picture pixel on one
    // pixel of the output; else by the viewporter, where there is one.
    if (place.size() != pixels.size()) {
        const int scale = pixels.width() / place.width();
        if (scale > 1 && place.size() * scale == pixels.size())
            wl_surface_set_buffer_scale(l.surface, scale);
        else if (l.viewporter) {
            l.viewport = wp_viewporter_get_viewport(l.viewporter, l.surface);
            wp_viewport_set_destination(l.viewport, place.width(), place.height());
        }
    }
    wl_surface_commit(l.surface);
    // The compositor answers the first commit with a configure, which must be acknowledged before the
    // picture is attached.
    while (!l.configured && !l.closed)
        if (wl_display_roundtrip(l.display) < 0)
            return false;
    if (l.closed)
        return false;
    zwlr_layer_surface_v1_ack_configure(l.layer, l.configureSerial);
    wl_surface_attach(l.surface, l.buffer.buffer, 0, 0);
    wl_surface_damage(l.surface, 0, 0, place.width(), place.height());
    wl_surface_commit(l.surface);
    // Only once the compositor has the picture does the on-screen time begin.
    return wl_display_roundtrip(l.display) >= 0;
}

void LayerSurface::hide()
{
    if (!m_l || !m_l->surface)
        return;
    m_l->dropSurface();
    wl_display_roundtrip(m_l->display);
}

} // namespace vantrel
