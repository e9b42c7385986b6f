#pragma once

#include <QImage>
#include <QRect>
#include <memory>

namespace vantrel {

class NativeOverlayWindow;
struct ScreenMap;

// One way of putting the overlay's pictures on the screen, chosen by what the session is. The overlay
// keeps what every way shares (its rectangle, its drawing context, when a picture went up and how
// long taking it down takes); a presenter only shows, takes down and makes ready ahead.
class Presenter
{
public:
    // What the session is, which decides how pictures reach the screen.
    enum class Session
    {
        X11Composited, // X11 with a compositor (and Qt's own windows off X11): one translucent window
        X11Plain,      // X11 without one: opaque windows the picture's size over a capture of the screen
        XWayland,      // an X server inside a Wayland session
        Wayland,       // Wayland without XWayland: the layer shell
    };
    // The session as it is now; `composited` tells whether a compositor runs on X11.
    static Session sessionNow(bool composited);
    // The way of presenting for `session`; where it cannot work (a compositor without the layer
    // shell), the way Qt's own windows take.
    static std::unique_ptr<Presenter> make(Session session, NativeOverlayWindow &owner);

    virtual ~Presenter() = default;
    virtual Session session() const = 0;

    struct Shown
    {
        bool onScreen = false;   // false: it could not be shown
        bool fromUpload = false; // copied from pixels sent ahead
        qint64 captureNs = -1;   // reading the screen below and blending onto it took; -1: not done
    };
    // `pixels` (as a drawing context flushes them) on the device pixels `onScreen` (global, of `map`).
    // Returns once the window system has them.
    virtual Shown present(const QImage &pixels, const QRect &onScreen, const ScreenMap &map) = 0;
    // Takes the last picture off the screen; how long until the window system had done it.
    virtual qint64 takeDown() = 0;
    // The picture on the screen moves to `onScreen`.
    virtual void move(const QRect &onScreen, const ScreenMap &map) = 0;
    // `pixels` sent to the window system now, so that presenting them later is quicker; replaces what
    // was sent before.
    virtual void uploadAhead(const QImage &pixels) = 0;
    // Whether pixels sent ahead are all there.
    virtual bool sentAhead() const { return false; }
    // The window the next picture goes to made (and mapped, where it stays mapped) now.
    virtual void mapAhead() {}
    // Nothing stays mapped over the desktop; not called while a picture is on the screen.
    virtual void leaveDesktop() {}
    // Whether a window of this presenter is mapped now.
    virtual bool mapped() const { return false; }
    // Whether clicks on the picture on the screen go through to what lies below.
    virtual void setClicksThrough(bool through) = 0;
    // The overlay is shown: a window kept mapped between flashes is mapped now.
    virtual void overlayShown() {}
    // The session is now `session` (a compositor started or stopped): a presenter that is not the one
    // for it any more leaves the desktop, now or with the picture it shows.
    virtual void sessionChanged(Session session) { (void)session; }
};

} // namespace vantrel
