/*
 * Measures what really shows on the X screen, through an Xlib connection of its own, and sets up
 * and inspects the windows a test needs around it. Colours are read from the root window's image,
 * and the two watching loops turn repeated one-pixel samples into a list of flashes, timed in
 * milliseconds from the probe's construction. Searches by title share one walk of the window tree.
 * Construction tolerates a display that does not open, but whatever asks the X server afterwards
 * needs it open. Windows are handled as plain ids.
 */
#include "ScreenProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace vantrel::test {

namespace {

// Counts from the monotonic clock, so setting the system's time cannot bend a measured span.
// Seconds are widened to 64 bits before they are multiplied: 2 s and 5 ns give 2000000005.
std::int64_t monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Xlib has one error handler for the whole process; the one in place before the first probe is
// kept here to receive the errors not ignored below.
XErrorHandler g_previousHandler = nullptr;

// Windows of other clients come and go while the probe walks the tree: one listed a moment ago may
// be gone when its name is asked for. That is not a fault of anything under test.
int ignoreVanishedWindows(Display *display, XErrorEvent *error)
{
    // Returning lets the failed Xlib call report failure to its caller, which the tree walk and
    // the property reads check for.
    if (error->error_code == BadWindow)
        return 0;
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

// Takes the pixel as 0xRRGGBB, so 0xff8000 becomes 255, 128, 0; a screen with another channel
// layout would give wrong colours.
QColor fromPixel(unsigned long p)
{
    return QColor(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
}

} // namespace

// Each channel must be within the tolerance, limit included: at 2, a red of 100 matches 102 but
// not 103. Alpha is not compared.
bool closeTo(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

ScreenProbe::ScreenProbe()
{
    m_display = XOpenDisplay(nullptr);
    // Runs once per process. A second probe installing the handler again would get that same
    // handler back as the previous one, and any error other than BadWindow would then make it call
    // itself without end.
    static const bool handlerSet = [] {
        g_previousHandler = XSetErrorHandler(ignoreVanishedWindows);
        return true;
    }();
    Q_UNUSED(handlerSet);
    if (m_display)
        m_root = DefaultRootWindow(m_display);
    m_startNs = monotonicNs();
}

// Closing the connection also makes the server destroy the windows created through it, so none of
// them outlives its probe.
ScreenProbe::~ScreenProbe()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int ScreenProbe::width() const
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int ScreenProbe::height() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

double ScreenProbe::nowMs() const
{
    return (monotonicNs() - m_startNs) / 1e6;
}

// The root's image includes the windows visible over it. The point must lie on the screen: outside
// it the server answers BadMatch, which is passed to the previous handler. An image that cannot be
// had gives an invalid colour, whose channels are 0, so closeTo() takes it for black.
QColor ScreenProbe::pixel(int x, int y)
{
    XImage *image = XGetImage(m_display, m_root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {};
    const QColor c = fromPixel(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return c;
}

// Reads the whole rectangle in one request. Colours come row by row, so (i, j) is at j * w + i,
// and in a strip one pixel thick the index is the offset along it. Empty when the image cannot be
// had.
QVector<QColor> ScreenProbe::strip(int x, int y, int w, int h)
{
    QVector<QColor> out;
    XImage *image = XGetImage(m_display, m_root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(w * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.append(fromPixel(XGetPixel(image, i, j)));
    XDestroyImage(image);
    return out;
}

// Each pixel is compared with the first one of its run, not with its neighbour, so a slow gradient
// is cut up instead of passing as one colour. With tolerance 2, greys 10, 11, 12, 13 give a run 0
// to 2 of 10 and a run 3 to 3 of 13; `end` is inclusive.
QVector<ScreenProbe::Run> ScreenProbe::runs(const QVector<QColor> &pixels, int tolerance)
{
    QVector<Run> out;
    for (int i = 0; i < pixels.size(); ++i) {
        if (!out.isEmpty() && closeTo(out.last().colour, pixels[i], tolerance))
            out.last().end = i;
        else
            out.append({i, i, pixels[i]});
    }
    return out;
}

QString ScreenProbe::activeWindowTitle()
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(m_display, m_root, XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        char *name = nullptr;
        if (XFetchName(m_display, *reinterpret_cast<Window *>(data), &name) && name) {
            title = QString::fromUtf8(name);
            XFree(name);
        }
    }
    // Freed outside the check, since a property of another type or of no length can still come
    // with an allocation.
    if (data)
        XFree(data);
    return title;
}

bool ScreenProbe::iconic(const QString &name)
{
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    bool found = false;
    forEachWindowNamed(name, [&](unsigned long window) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                               &after, &data) == Success &&
            data && count >= 1)
            found = found || *reinterpret_cast<long *>(data) == IconicState;
        if (data)
            XFree(data);
    });
    return found;
}

bool ScreenProbe::selectionOwned(const char *name)
{
    const Atom selection = XInternAtom(m_display, name, False);
    return XGetSelectionOwner(m_display, selection) != None;
}

unsigned long ScreenProbe::makeFocusedWindow(int x, int y, int w, int h, QColor colour)
{
    const unsigned long pixel = (unsigned long)(colour.red() << 16 | colour.green() << 8 | colour.blue());
    const Window win = XCreateSimpleWindow(m_display, m_root, x, y, unsigned(w), unsigned(h), 0, 0, pixel);
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(m_display, win, &hints);
    XStoreName(m_display, win, "probe focus window");
    // Selected before mapping, or the MapNotify waited for below could be missed. That wait has no
    // timeout and discards the other events it reads.
    XSelectInput(m_display, win, StructureNotifyMask);
    XMapWindow(m_display, win);
    for (XEvent e;;) {
        XNextEvent(m_display, &e);
        if (e.type == MapNotify && e.xmap.window == win)
            break;
    }
    // Only after the MapNotify, because focusing a window that is not viewable is a BadMatch
    // error.
    XSetInputFocus(m_display, win, RevertToParent, CurrentTime);
    XSync(m_display, False);
    return win;
}

unsigned long ScreenProbe::makeWindow(int x, int y, int w, int h, const WindowKind &kind)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = kind.overrideRedirect;
    attributes.event_mask = StructureNotifyMask;
    unsigned long mask = CWOverrideRedirect | CWEventMask;
    // An InputOnly window has no background and must have depth 0; giving it either is a BadMatch
    // error.
    if (!kind.inputOnly) {
        attributes.background_pixel =
            (unsigned long)(kind.colour.red() << 16 | kind.colour.green() << 8 | kind.colour.blue());
        mask |= CWBackPixel;
    }
    const Window win = XCreateWindow(
        m_display, m_root, x, y, unsigned(w), unsigned(h), 0, kind.inputOnly ? 0 : CopyFromParent,
        kind.inputOnly ? InputOnly : InputOutput, CopyFromParent, mask, &attributes);
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = w;
    hints.height = h;
    XSetWMNormalHints(m_display, win, &hints);
    XStoreName(m_display, win, kind.title.toUtf8().constData());
    if (kind.undecorated) {
        // The Motif hints every window manager reads: decorations, none.
        const long motif[5] = {2, 0, 0, 0, 0};
        const Atom property = XInternAtom(m_display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(m_display, win, property, property, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(motif), 5);
    }
    XMapRaised(m_display, win);
    for (XEvent e;;) {
        XNextEvent(m_display, &e);
        if (e.type == MapNotify && e.xmap.window == win)
            break;
    }
    if (kind.focused) {
        // An override-redirect window is not managed, so it takes the focus directly. For a
        // managed one this is only a request: the final XSync shows that the server has it, not
        // that the window manager has acted, so the focus may move after the return.
        if (!kind.overrideRedirect) {
            // Asked of the window manager, which makes it the active window.
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = win;
            e.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;
            XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            XSetInputFocus(m_display, win, RevertToParent, CurrentTime);
        }
    }
    XSync(m_display, False);
    return win;
}

void ScreenProbe::destroyWindow(unsigned long window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

void ScreenProbe::lowerWindow(unsigned long window)
{
    XLowerWindow(m_display, window);
    XSync(m_display, False);
}

// Finds out by trying: a grab that succeeds is released at once. AlreadyGrabbed speaks of other
// clients only, so a grab held by this same probe is not reported, and this call ends it.
bool ScreenProbe::keyboardGrabbed()
{
    const int status = XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
    return status == AlreadyGrabbed;
}

bool ScreenProbe::grabKeyboard(bool grab)
{
    bool ok = true;
    if (grab)
        ok =
            XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    else
        XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
    return ok;
}

void ScreenProbe::sync()
{
    XSync(m_display, False);
}

// Besides a window, this can be None (0) or PointerRoot (1).
unsigned long ScreenProbe::focus()
{
    Window w = 0;
    int revert = 0;
    XGetInputFocus(m_display, &w, &revert);
    return w;
}

void ScreenProbe::forEachWindowNamed(const QString &name, const std::function<void(unsigned long)> &visit)
{
    Window rootReturn, parent;
    Window *children = nullptr;
    unsigned int n = 0;
    // Managed windows sit one level down, inside the window manager's frames.
    QVector<Window> level{m_root};
    for (int depth = 0; depth < 3; ++depth) {
        QVector<Window> next;
        for (Window w : level) {
            // A window gone since it was listed fails here and its branch is skipped.
            if (!XQueryTree(m_display, w, &rootReturn, &parent, &children, &n))
                continue;
            for (unsigned i = 0; i < n; ++i) {
                char *title = nullptr;
                if (XFetchName(m_display, children[i], &title) && title) {
                    if (QString::fromUtf8(title) == name)
                        visit(children[i]);
                    XFree(title);
                }
                // Every child is searched further, matching or not, so a frame and the client
                // inside it are both visited when they share a title.
                next.append(children[i]);
            }
            if (children)
                XFree(children);
        }
        level = next;
    }
}

int ScreenProbe::windowsNamed(const QString &name, bool viewableOnly)
{
    int found = 0;
    forEachWindowNamed(name, [&](unsigned long window) {
        XWindowAttributes attributes;
        const bool viewable =
            XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
        // Viewable means that its ancestors are mapped too. Without `viewableOnly`, hidden and
        // iconic windows count as well.
        found += viewable || !viewableOnly ? 1 : 0;
    });
    return found;
}

// Returns once `count` flashes have ended, time is up or `done` says so. Samples on at 100 and 101
// ms and off at 102 give onMs 100, lastOnMs 101 and offMs 102, so the true end lies between the
// last two. A flash still showing at the timeout is returned without its offMs set here.
QVector<ScreenProbe::Flash> ScreenProbe::watchFor(int x, int y, QColor colour, int count, double timeoutMs,
                                                  const std::function<bool()> &done)
{
    QVector<Flash> flashes;
    const double end = nowMs() + timeoutMs;
    double asked = nowMs();
    bool on = false;
    int ended = 0;
    while (nowMs() < end && ended < count) {
        const bool shows = closeTo(pixel(x, y), colour, 2);
        const double t = nowMs();
        if (shows && !on) {
            Flash f;
            f.onMs = f.lastOnMs = t;
            f.colour = colour;
            flashes.append(f);
        } else if (shows) {
            flashes.last().lastOnMs = t;
        } else if (on) {
            flashes.last().offMs = t;
            ++ended;
        }
        on = shows;
        // Asked only between flashes and at least 5 ms apart, so that its cost does not blur the
        // times of a flash.
        if (done && !on && t - asked >= 5) {
            asked = t;
            if (done())
                break;
        }
        if (m_sampleGapUs > 0)
            usleep(useconds_t(m_sampleGapUs));
    }
    return flashes;
}

// Any departure from `background` is a flash, so one colour following another directly stays a
// single flash with the first one's colour.
QVector<ScreenProbe::Flash> ScreenProbe::watch(int x, int y, QColor background, int count, double timeoutMs,
                                               bool strips, const std::function<bool()> &done)
{
    QVector<Flash> flashes;
    const double end = nowMs() + timeoutMs;
    double asked = nowMs();
    bool on = false;
    // Goes on while the list holds `count` flashes, so that the last one's end is still seen; the
    // break below leaves once it is over.
    while (nowMs() < end && flashes.size() <= count) {
        // A starved probe may see a 50 ms flash and read the strips after it has gone. Holding the
        // server from the sample to the strips makes them one moment of the screen; the grab and its
        // release ride on the sample's own round trip.
        if (strips)
            XGrabServer(m_display);
        const QColor c = pixel(x, y);
        const double t = nowMs();
        const bool differs = !closeTo(c, background, 2);
        if (differs && !on) {
            on = true;
            Flash f;
            f.onMs = t;
            f.lastOnMs = t;
            f.colour = c;
            if (strips) {
                f.row = runs(strip(0, y, width(), 1));
                f.column = runs(strip(x, 0, 1, height()));
                f.focusDuring = focus();
            }
            flashes.append(f);
        } else if (differs) {
            flashes.last().lastOnMs = t;
        } else if (on) {
            on = false;
            flashes.last().offMs = t;
            if (strips)
                flashes.last().focusAfter = focus();
        }
        if (strips) {
            XUngrabServer(m_display);
            // Without the flush the release could sit in Xlib's buffer through the sleep, with
            // every other client held up. It also comes before `done`, which may depend on those
            // clients.
            XFlush(m_display);
        }
        if (!on && flashes.size() == count)
            break;
        if (done && !on && t - asked >= 5) {
            asked = t;
            if (done())
                break;
        }
        // A millisecond between samples still sees a 50 ms flash dozens of times, and leaves the cores
        // to the program, its compositor and the tests beside: a probe that spun took one, and its X
        // server another, for the whole wait between flashes.
        usleep(1000);
    }
    return flashes;
}

} // namespace vantrel::test
