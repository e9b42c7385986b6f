#pragma once

#include "DrawingContext.h"
#include "Presenter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <array>
#include <memory>
#include <vector>

class QWidget;

namespace vantrel {

class CompositorWatch;
class OverlaySurface;
class ScreenWatch;

// A borderless, per-pixel transparent window above every other window that never takes the focus
// and sits exactly at any screen rectangle, negative offsets included. How its pictures reach the
// screen is the presenter's chosen for the session (see Presenter.h); this keeps the rectangle, the
// drawing context and the timing common to them all. Coordinates are device pixels from the top-left
// corner of the main screen's available area.
class NativeOverlayWindow : public QObject
{
    Q_OBJECT
public:
    explicit NativeOverlayWindow(QObject *parent = nullptr);
    ~NativeOverlayWindow() override;

    // 0 on success; non-zero for an empty rectangle.
    int Create(int left, int top, int width, int height);
    void InstallEventHandler();
    void AttachToWindow(QWidget *window, bool liveResize);
    void Show();
    void Hide();
    void Close();
    // Under a compositor, the window over the desktop mapped now rather than at the first flash.
    void mapAhead();
    // Nothing of the overlay stays mapped over the desktop while no flash can come (a picture on the
    // screen goes at its time); the next flash, or mapAhead, maps it again.
    void leaveDesktop();
    // Whether a window of the overlay is mapped now.
    bool mapped() const;
    // Under a compositor, `pixels` (as a context will be flushed with them) sent to the X server now,
    // so that presenting them is a copy within the server rather than an upload while a flash waits.
    // Replaces what was sent before; nothing happens where it cannot work.
    void uploadAhead(const QImage &pixels);
    // Whether pixels sent ahead are all on the server, and whether the last presentation was their copy.
    bool sentAhead() const;
    bool presentedFromUpload() const { return m_presentedFromUpload; }
    DrawingContext Context() const { return m_context; }

    // Where the screens are: a watcher of the window's own, or `screens` shared with the rest of the
    // program from now on (it outlives the window).
    void useScreens(ScreenWatch &screens);
    ScreenWatch &screens() const { return *m_screens; }

    bool IgnoreClicks() const { return m_ignoreClicks; }
    void setIgnoreClicks(bool ignore);

    int Left() const { return m_rect.x(); }
    int Top() const { return m_rect.y(); }
    int Width() const { return m_rect.width(); }
    int Height() const { return m_rect.height(); }
    void setLeft(int left);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);

    // Mouse events of the window, in screen coordinates; answered by subclasses.
    virtual bool MouseDown(double x, double y, int button, int clicks, int modifiers);
    virtual bool MouseUp(double x, double y, int button, int clicks, int modifiers);
    virtual bool MouseMoved(double x, double y, int modifiers, double, double);
    virtual bool MouseDragged(double x, double y, int modifiers, double dx, double dy, int button);

    // Whether drawn pixels are on the screen now, and how long since they were put there.
    bool showingPicture() const { return m_onScreen; }
    qint64 nsecsSincePresented() const;
    // How long taking a picture off the screen takes until the X server has done it: the median of
    // the last few times, bounded, so that one slow moment of the server does not cut a flash short.
    qint64 nsecsToHide() const;
    // Without a compositor: how long reading the screen below and blending the picture onto it took
    // at the last presentation.
    qint64 nsecsCapturing() const { return m_captureNs; }

    // Someone owns _NET_WM_CM_S0. Off X11 per-pixel alpha is taken to work.
    static bool compositorActive();

    // How pictures reach the screen here.
    enum class Path
    {
        X11,        // one translucent window over the desktop under a compositor, else opaque ones
        XWayland,   // a translucent window the picture's size, mapped only while it shows
        LayerShell, // a Wayland layer surface, without XWayland
    };
    Path path() const;

signals:
    // A Flush has put the window's pixels on the screen.
    void presented();

private:
    friend class OverlaySurface;
    void present(const QImage &pixels, QRect visible);
    void refreshCompositorState();
    void takeOffScreen();
    void newContext();
    void applyGeometry();
    void compositorChanged(bool active);
    // The way of presenting for the session as it is now, made the first time it is asked for.
    Presenter *presenterFor(Presenter::Session session);

    std::unique_ptr<ScreenWatch> m_ownScreens;
    ScreenWatch *m_screens;
    QRect m_rect;
    bool m_created = false;
    bool m_shown = false;
    bool m_onScreen = false;
    bool m_ignoreClicks = false;
    bool m_eventsInstalled = false;
    bool m_composited = true;
    DrawingContext m_context;
    // Every way of presenting made so far (on X11 one with a compositor and one without, as it comes
    // and goes), the one for the session now, and the one the last picture went to.
    std::vector<std::unique_ptr<Presenter>> m_presenters;
    Presenter *m_presenter = nullptr;
    Presenter *m_presenting = nullptr;
    std::unique_ptr<CompositorWatch> m_watch;
    QElapsedTimer m_presentedAt;
    std::array<qint64, 5> m_hideNs{};
    int m_hides = 0;
    qint64 m_captureNs = 0;
    QPointF m_lastMouse;
    bool m_presentedFromUpload = false;
};

} // namespace vantrel
