/*
 * Shows pictures above all windows on Wayland through the layer shell, and tells which outputs the
 * compositor has. Both public classes hold a connection of their own, whose registry events fill
 * an OutputList; one only reports outputs, the other also binds what it needs to draw. A picture
 * goes from a QImage into a shared memory Buffer, filled ahead by prepare() or else during show().
 * Then show() opens one surface per piece, waits for the compositor's configure, acknowledges it
 * and attaches the pixels. Surfaces stay up until hide() or the next show() destroys them.
 */
#include "LayerSurface.h"

#include "platform/WaylandConnection.h"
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

namespace {

// The outputs a registry announces, each with where it lies in the compositor's logical pixels
// (xdg-output, the pixels the layer shell's sizes and margins are in) and what it shows (wl_output).
struct OutputList
{
    struct Output
    {
        uint32_t name = 0; // the registry's
        uint32_t version = 1;
        wl_output *output = nullptr;
        zxdg_output_v1 *xdg = nullptr;
        QString label;
        QPoint position;
        QSize size;
        QSize mode; // the current mode's pixels, as the hardware scans them
        int transform = WL_OUTPUT_TRANSFORM_NORMAL;
        int scale = 1;
        int millihertz = 0;
        bool done = false; // wl_output has told all it has to tell, at least once
        ~Output()
        {
            if (xdg)
                zxdg_output_v1_destroy(xdg);
            if (output) {
                // The release request, which tells the compositor too, exists only from a certain
                // version on; an older output can only be dropped on this side.
                if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                    wl_output_release(output);
                else
                    wl_output_destroy(output);
            }
        }

        // The size comes from xdg-output, so without its manager no output is ever described.
        // Versions too old to send the done event count as told once the size is there.
        bool described() const { return !size.isEmpty() && (done || version < WL_OUTPUT_DONE_SINCE_VERSION); }
        // Odd transforms are the quarter turns, mirrored or not: a 1920x1080 mode with transform 1
        // is told as 1080x1920.
        WaylandOutput told() const
        {
            // The mode is the hardware's; turned a quarter, the output shows it the other way round.
            QSize pixels = transform % 2 ? mode.transposed() : mode;
            // No current mode heard: estimated from the logical size, so 1280x720 at scale 2 gives
            // 2560x1440.
            if (pixels.isEmpty())
                pixels = size * scale;
            // The refresh rate comes in thousandths of a hertz: 59940 becomes 59.94.
            return {label, QRect(position, size), pixels, millihertz / 1000.0};
        }
    };
    zxdg_output_manager_v1 *manager = nullptr;
    // Held by pointer because the listeners keep each Output's address, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<Output>> outputs;

    ~OutputList() { clear(); }
    // Before the connection goes.
    void clear()
    {
        outputs.clear();
        if (manager)
            zxdg_output_manager_v1_destroy(manager);
        // Nulled so that the destructor, which clears again after an owner has done so, does not
        // destroy the manager twice.
        manager = nullptr;
    }

    // Whether the global was an output's or the output manager's, now bound.
    bool global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name)) {
            manager = static_cast<zxdg_output_manager_v1 *>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 2)));
            // Globals come in any order: outputs bound before the manager get their xdg-output
            // here, later ones when they are bound.
            for (const std::unique_ptr<Output> &o : outputs)
                describe(*o);
            return true;
        }
        if (std::strcmp(interface, wl_output_interface.name))
            return false;
        auto o = std::make_unique<Output>();
        o->name = name;
        // Capped at the version whose events kWlOutput handles; a higher one could send events the
        // listener has no entry for.
        o->version = std::min<uint32_t>(version, 4);
        o->output =
            static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, o->version));
        wl_output_add_listener(o->output, &kWlOutput, o.get());
        describe(*o);
        outputs.push_back(std::move(o));
        return true;
    }
    void removed(uint32_t name)
    {
        for (auto it = outputs.begin(); it != outputs.end(); ++it)
            if ((*it)->name == name) {
                // The outputs after it move down one, so an index taken from an earlier list may
                // now mean another output.
                outputs.erase(it);
                return;
            }
    }
    bool described() const
    {
        return std::all_of(outputs.begin(), outputs.end(),
                           [](const std::unique_ptr<Output> &o) { return o->described(); });
    }
    // Outputs that came or went since; an output that came is told about a round trip later.
    void catchUp(WaylandConnection &wayland)
    {
        // The first round trip brings the announcements, and the outputs are bound while it runs;
        // what a newly bound output says of itself can need the second.
        wayland.roundtrip();
        if (!described())
            wayland.roundtrip();
    }
    QList<WaylandOutput> told() const
    {
        // Outputs not yet described are left out, so positions here need not match those in
        // `outputs`.
        QList<WaylandOutput> all;
        for (const std::unique_ptr<Output> &o : outputs)
            if (o->described())
                all.append(o->told());
        return all;
    }

    void describe(Output &o)
    {
        // Called from both places where an output and the manager can meet; does nothing until
        // both are there, or when it is already done.
        if (!manager || o.xdg)
            return;
        o.xdg = zxdg_output_manager_v1_get_xdg_output(manager, o.output);
        zxdg_output_v1_add_listener(o.xdg, &kXdgOutput, &o);
    }

    static Output &of(void *data) { return *static_cast<Output *>(data); }
    static void geometry(void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                         const char *, int32_t transform)
    {
        of(data).transform = transform;
    }
    static void mode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t refresh)
    {
        // The compositor may list other modes as well; only the one in use counts.
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        of(data).mode = QSize(width, height);
        of(data).millihertz = refresh;
    }
    static void outputDone(void *data, wl_output *) { of(data).done = true; }
    // At least 1, so that the size estimated in told() cannot come out empty.
    static void scale(void *data, wl_output *, int32_t factor) { of(data).scale = std::max(1, factor); }
    static void name(void *data, wl_output *, const char *name)
    {
        // The xdg-output name wins whichever comes first: this one only fills an empty label,
        // while xdgName overwrites.
        if (of(data).label.isEmpty())
            of(data).label = QString::fromUtf8(name);
    }
    // Not needed, but libwayland aborts on an event whose listener entry is null, so the unused
    // events have empty handlers.
    static void description(void *, wl_output *, const char *) {}
    static constexpr wl_output_listener kWlOutput = {geometry, mode, outputDone, scale, name, description};

    static void logicalPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y)
    {
        of(data).position = QPoint(x, y);
    }
    static void logicalSize(void *data, zxdg_output_v1 *, int32_t width, int32_t height)
    {
        of(data).size = QSize(width, height);
    }
    static void xdgDone(void *, zxdg_output_v1 *) {}
    static void xdgName(void *data, zxdg_output_v1 *, const char *name)
    {
        of(data).label = QString::fromUtf8(name);
    }
    static void xdgDescription(void *, zxdg_output_v1 *, const char *) {}
    static constexpr zxdg_output_v1_listener kXdgOutput = {logicalPosition, logicalSize, xdgDone, xdgName,
                                                           xdgDescription};
};

// A picture's pixels in shared memory.
struct Buffer
{
    wl_buffer *buffer = nullptr;
    // MAP_FAILED, not null, marks that nothing is mapped, as mmap itself reports it.
    void *memory = MAP_FAILED;
    size_t bytes = 0;
    QSize size;
    qint64 key = 0; // the image it holds

    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { drop(); }

    // Back to the empty state, so it may be called repeatedly: before each make(), by the owner
    // and by the destructor.
    void drop()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (memory != MAP_FAILED)
            munmap(memory, bytes);
        buffer = nullptr;
        memory = MAP_FAILED;
        bytes = 0;
        size = QSize();
        key = 0;
    }

    bool holds(const QImage &pixels) const
    {
        // Compares Qt's cache key instead of the pixels: copies of an image share it, and changing
        // an image's pixels gives it a new one.
        return buffer && key == pixels.cacheKey() && size == pixels.size();
    }

    // A buffer of `size` in a shared memory file of its own; a new one for every picture, so that none
    // is written while the compositor may still read it.
    bool make(wl_shm *shm, QSize newSize)
    {
        // Emptied first, so that after any failure below holds() says no instead of matching the
        // former picture.
        drop();
        // Four bytes a pixel without padding: 800x600 has a stride of 3200 and 1920000 bytes in
        // all.
        const size_t stride = size_t(newSize.width()) * 4;
        const size_t total = stride * size_t(newSize.height());
        const int fd = memfd_create("vantrel-picture", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        // A new memory file has no length; writing to a mapping beyond its end would kill the
        // process with SIGBUS.
        if (ftruncate(fd, off_t(total)) != 0) {
            close(fd);
            return false;
        }
        // Shared, so that what is written here is what the compositor reads through the same file.
        void *mapped = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(total));
        // Premultiplied, the bytes of a 32-bit ARGB value on a little-endian machine: Qt's ARGB32.
        buffer = wl_shm_pool_create_buffer(pool, 0, newSize.width(), newSize.height(), int32_t(stride),
                                           WL_SHM_FORMAT_ARGB8888);
        // Neither the pool nor the descriptor is needed any longer: the buffer keeps the pool's
        // memory alive on the compositor's side, and the mapping outlasts the close.
        wl_shm_pool_destroy(pool);
        close(fd);
        memory = mapped;
        bytes = total;
        size = newSize;
        return buffer != nullptr;
    }

    bool fill(wl_shm *shm, const QImage &pixels)
    {
        if (holds(pixels))
            return true;
        const QImage argb = pixels.format() == QImage::Format_ARGB32_Premultiplied
                                ? pixels
                                : pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!make(shm, argb.size()))
            return false;
        const size_t stride = size_t(argb.width()) * 4;
        // Row by row, since a QImage may have a different number of bytes per line from the
        // buffer's.
        for (int y = 0; y < argb.height(); ++y)
            std::memcpy(static_cast<char *>(memory) + stride * size_t(y), argb.constScanLine(y), stride);
        // Set last, once the pixels are in, and from the caller's image: the converted copy has
        // another key, and holds() would not recognise the picture next time.
        key = pixels.cacheKey();
        return true;
    }
};

} // namespace

// Only notes that a layer shell is offered, without binding it, as nothing is drawn over this
// connection.
struct WaylandOutputs::W
{
    WaylandConnection wayland; // first, so that it goes last
    bool layerShell = false;
    OutputList outputs;

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *w = static_cast<W *>(data);
        if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name))
            w->layerShell = true;
        else
            w->outputs.global(registry, name, interface, version);
    }
    static void globalRemoved(void *data, wl_registry *, uint32_t name)
    {
        static_cast<W *>(data)->outputs.removed(name);
    }
    static constexpr wl_registry_listener kRegistry = {global, globalRemoved};
};

WaylandOutputs::WaylandOutputs()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    auto w = std::make_unique<W>();
    if (!w->wayland.open(&W::kRegistry, w.get()))
        return;
    w->outputs.catchUp(w->wayland);
    // Stays null when there is no Wayland display or the connection fails, and ok() is then false.
    // The object is on the heap, so the address given to the registry remains valid after the
    // move.
    m_w = std::move(w);
}

WaylandOutputs::~WaylandOutputs() = default;

bool WaylandOutputs::ok() const
{
    // The output manager is required because logical sizes come from it alone.
    return m_w && m_w->layerShell && m_w->outputs.manager;
}

QList<WaylandOutput> WaylandOutputs::now()
{
    if (!ok())
        return {};
    // Asks again on each call, so outputs plugged in or removed since the last one are taken into
    // account.
    m_w->outputs.catchUp(m_w->wayland);
    return m_w->outputs.told();
}

struct LayerSurface::L
{
    WaylandConnection wayland; // first, so that it goes last
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    zwlr_layer_shell_v1 *shell = nullptr;
    wp_viewporter *viewporter = nullptr;
    OutputList outputs;

    // A picture now on the screen.
    struct Surface
    {
        wl_surface *surface = nullptr;
        zwlr_layer_surface_v1 *layer = nullptr;
        wp_viewport *viewport = nullptr;
        uint32_t configureSerial = 0;
        bool configured = false;
        bool closed = false;
        Buffer own; // its pixels, when they are not those filled ahead
        // Taken apart in the reverse of the order open() builds it: what was made for the
        // wl_surface goes before the surface itself.
        ~Surface()
        {
            if (viewport)
                wp_viewport_destroy(viewport);
            if (layer)
                zwlr_layer_surface_v1_destroy(layer);
            if (surface)
                wl_surface_destroy(surface);
        }
    };
    // One for each piece, in the order of the pieces, which show() relies on to pair them by
    // index. Held by pointer, since the listener and the buffer pointers refer into them.
    std::vector<std::unique_ptr<Surface>> shown;

    // The pixels filled ahead, or the last picture's.
    Buffer buffer;

    // Everything made over the connection goes first: surfaces, then pixels, then the bound
    // globals. The connection itself closes after this body, when the members are destroyed.
    ~L()
    {
        shown.clear();
        buffer.drop();
        outputs.clear();
        if (viewporter)
            wp_viewporter_destroy(viewporter);
        if (shell)
            zwlr_layer_shell_v1_destroy(shell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        // Each version is capped at what the code here handles. The viewporter may be missing;
        // ok() asks for the other three.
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
        else
            l->outputs.global(registry, name, interface, version);
    }
    static void globalRemoved(void *data, wl_registry *, uint32_t name)
    {
        static_cast<L *>(data)->outputs.removed(name);
    }
    static constexpr wl_registry_listener kRegistry = {global, globalRemoved};

    static void configure(void *data, zwlr_layer_surface_v1 *, uint32_t serial, uint32_t, uint32_t)
    {
        // The size the compositor proposes is ignored, as open() has set the one wanted. The
        // serial is kept for show() to acknowledge.
        auto *s = static_cast<Surface *>(data);
        s->configureSerial = serial;
        s->configured = true;
    }
    static void closedEvent(void *data, zwlr_layer_surface_v1 *)
    {
        // Counts as an answer in show(), which would otherwise go on waiting for a configure that
        // may not come.
        static_cast<Surface *>(data)->closed = true;
    }
    static constexpr zwlr_layer_surface_v1_listener kLayer = {configure, closedEvent};

    // Listed in the order the compositor announced them, each at the index show() takes.
    QList<Output> listed() const
    {
        // Undescribed outputs are kept, unlike in told(), so that each index still fits `outputs`,
        // where open() looks it up.
        QList<Output> all;
        for (const std::unique_ptr<OutputList::Output> &o : outputs.outputs)
            all.append(o->told());
        return all;
    }

    // A surface for `piece`, committed without pixels; the buffer it is to show.
    Buffer *open(const Piece &piece, bool alone)
    {
        auto s = std::make_unique<Surface>();
        // Pixels filled ahead are handed over as they are; a piece alone takes their place, so that the
        // same picture shown again is not copied again.
        Buffer *pixels = &buffer;
        // Several pieces cannot share the one buffer: filling it for the second would destroy what
        // the first is about to attach.
        if (!buffer.holds(piece.pixels) && !alone)
            pixels = &s->own;
        // Filled before any Wayland object is made, so a failure leaves nothing to undo for this
        // piece.
        if (!pixels->fill(shm, piece.pixels))
            return nullptr;
        s->surface = wl_compositor_create_surface(compositor);
        // Clicks go to whatever lies below.
        wl_region *nowhere = wl_compositor_create_region(compositor);
        // An empty region takes no input at all. The surface copies it, so it can be destroyed at
        // once.
        wl_surface_set_input_region(s->surface, nowhere);
        wl_region_destroy(nowhere);
        // An index outside the list, such as -1, gives no output, and the compositor chooses one.
        wl_output *on = piece.output >= 0 && size_t(piece.output) < outputs.outputs.size()
                            ? outputs.outputs[size_t(piece.output)]->output
                            : nullptr;
        s->layer = zwlr_layer_shell_v1_get_layer_surface(shell, s->surface, on,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vantrel");
        zwlr_layer_surface_v1_add_listener(s->layer, &kLayer, s.get());
        // Margins count only from anchored edges; with top and left they act as the y and x of the
        // place.
        zwlr_layer_surface_v1_set_anchor(s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        const QRect &place = piece.place;
        zwlr_layer_surface_v1_set_size(s->layer, uint32_t(place.width()), uint32_t(place.height()));
        // Measured from the output's edges whatever panels keep for themselves.
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
        // In the order top, right, bottom, left: a place at x 40, y 30 has a top margin of 30 and
        // a left one of 40.
        zwlr_layer_surface_v1_set_margin(s->layer, place.y(), 0, 0, place.x());
        zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, 0);
        // Scaled to its place: at a whole scale by the buffer's own, which keeps one picture pixel on one
        // pixel of the output; else by the viewporter, where there is one.
        if (place.size() != piece.pixels.size()) {
            // Whole division, then checked in both directions: 1600x1200 on 800x600 gives exactly
            // 2, the buffer scale. 1200x900 gives 1 and 1700x1200 gives 2 without matching, so
            // both go to the viewporter. The width is not zero, as show() refuses empty places.
            const int scale = piece.pixels.width() / place.width();
            if (scale > 1 && place.size() * scale == piece.pixels.size())
                wl_surface_set_buffer_scale(s->surface, scale);
            else if (viewporter) {
                s->viewport = wp_viewporter_get_viewport(viewporter, s->surface);
                wp_viewport_set_destination(s->viewport, place.width(), place.height());
            }
        }
        wl_surface_commit(s->surface);
        shown.push_back(std::move(s));
        return pixels;
    }
};

LayerSurface::LayerSurface()
{
    auto l = std::make_unique<L>();
    if (!l->wayland.open(&L::kRegistry, l.get()))
        return;
    l->wayland.roundtrip();
    // Null when the connection did not open; the public methods test for that before they use it.
    m_l = std::move(l);
}

LayerSurface::~LayerSurface() = default;

bool LayerSurface::ok() const
{
    return m_l && m_l->compositor && m_l->shm && m_l->shell;
}

void LayerSurface::prepare(const QImage &pixels)
{
    // A failed fill is not reported: prepared() then says no, and show() tries again with the
    // picture itself.
    if (ok() && !pixels.isNull())
        m_l->buffer.fill(m_l->shm, pixels);
}

bool LayerSurface::prepared(const QImage &pixels) const
{
    return ok() && m_l->buffer.holds(pixels);
}

QList<LayerSurface::Output> LayerSurface::outputs()
{
    if (!ok())
        return {};
    // Can wait for the compositor twice, when an output has just come; outputsHeard() goes without
    // this.
    m_l->outputs.catchUp(m_l->wayland);
    return m_l->listed();
}

QList<LayerSurface::Output> LayerSurface::outputsHeard()
{
    if (!ok())
        return {};
    m_l->wayland.catchUp();
    return m_l->listed();
}

bool LayerSurface::show(const QList<Piece> &pieces)
{
    if (!ok() || pieces.isEmpty())
        return false;
    // All pieces are checked before the former picture is taken down, so a refused call leaves the
    // screen as it was.
    for (const Piece &piece : pieces)
        if (piece.pixels.isNull() || piece.place.isEmpty())
            return false;
    L &l = *m_l;
    l.shown.clear();
    std::vector<Buffer *> buffers;
    for (const Piece &piece : pieces) {
        Buffer *pixels = l.open(piece, pieces.size() == 1);
        if (!pixels) {
            // All or nothing: the pieces already opened go too, rather than part of a picture
            // staying up.
            l.shown.clear();
            return false;
        }
        buffers.push_back(pixels);
    }
    // The compositor answers each first commit with a configure, which must be acknowledged before the
    // picture is attached.
    const auto answered = [&] {
        return std::all_of(l.shown.begin(), l.shown.end(),
                           [](const std::unique_ptr<L::Surface> &s) { return s->configured || s->closed; });
    };
    // Each round trip sends the commits and handles the events that came back. Repeated, because a
    // configure need not arrive within the first.
    while (!answered())
        if (!l.wayland.roundtrip())
            return false;
    for (size_t i = 0; i < l.shown.size(); ++i) {
        L::Surface &s = *l.shown[i];
        if (s.closed)
            return false;
        zwlr_layer_surface_v1_ack_configure(s.layer, s.configureSerial);
        wl_surface_attach(s.surface, buffers[i]->buffer, 0, 0);
        // Damage is in the surface's logical pixels, hence the place's size: a 1600x1200 picture
        // on 800x600 damages 800x600.
        wl_surface_damage(s.surface, 0, 0, pieces[int(i)].place.width(), pieces[int(i)].place.height());
        wl_surface_commit(s.surface);
    }
    // Only once the compositor has the pictures does the on-screen time begin.
    return l.wayland.roundtrip();
}

void LayerSurface::hide()
{
    // With nothing on the screen there is nothing to wait for, so no round trip is spent.
    if (!m_l || m_l->shown.empty())
        return;
    // The filled buffer is kept, so that showing the same picture again needs no copy.
    m_l->shown.clear();
    // Waits until the compositor has handled the removal, which the time measured around this call
    // is meant to include.
    m_l->wayland.roundtrip();
}

} // namespace vantrel
