/*
 * Puts one overlay picture on the desktop and takes it down again, leaving the actual work to a
 * presenter chosen by the kind of session. Create sets the rectangle and a drawing context, Show
 * opens the gate, and the context's callback then hands the drawn pixels to present. A change of
 * compositor on X11 swaps the presenter for later pictures, while the one that put up the present
 * picture is remembered apart, so that it also moves it and takes it down. The times taken by
 * takedowns are kept to foretell the next one.
 */
#include "NativeOverlayWindow.h"

#include "ScreenWatch.h"
#include "platform/X11Overlay.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace vantrel {

NativeOverlayWindow::NativeOverlayWindow(QObject *parent)
    : QObject(parent), m_ownScreens(std::make_unique<ScreenWatch>()), m_screens(m_ownScreens.get())
{
    m_watch = std::make_unique<CompositorWatch>([this](bool active) { compositorChanged(active); });
    m_composited = compositorActive();
    const Presenter::Session session = Presenter::sessionNow(m_composited);
    // An X server inside a Wayland session has the Wayland compositor blend every translucent window.
    if (session == Presenter::Session::XWayland)
        m_composited = true;
    m_presenter = presenterFor(session);
}

// The caller's watch must outlive this window, which keeps only a pointer to it. The pointer is
// moved over before the window's own watch is destroyed, so it never dangles.
void NativeOverlayWindow::useScreens(ScreenWatch &screens)
{
    m_screens = &screens;
    m_ownScreens.reset();
}

NativeOverlayWindow::~NativeOverlayWindow()
{
    // The context's callback captures this window and ends up in a presenter, so it is detached
    // before the presenters go.
    m_context.detach();
    m_presenters.clear();
}

// Makes a presenter the first time its session is met and keeps it until the window dies. The
// pointers handed out stay valid when the vector grows, since only the owning pointers move.
Presenter *NativeOverlayWindow::presenterFor(Presenter::Session session)
{
    for (const std::unique_ptr<Presenter> &p : m_presenters)
        if (p->session() == session)
            return p.get();
    m_presenters.push_back(Presenter::make(session, *this));
    return m_presenters.back().get();
}

void NativeOverlayWindow::compositorChanged(bool active)
{
    if (path() != Path::X11)
        return;
    m_composited = active;
    const Presenter::Session session =
        active ? Presenter::Session::X11Composited : Presenter::Session::X11Plain;
    for (const std::unique_ptr<Presenter> &p : m_presenters)
        p->sessionChanged(session);
    // A picture on the screen goes at its time, by the presenter that put it there.
    m_presenter = presenterFor(session);
}

bool NativeOverlayWindow::compositorActive()
{
    return X11Overlay::compositorActive();
}

NativeOverlayWindow::Path NativeOverlayWindow::path() const
{
    switch (m_presenter->session()) {
    case Presenter::Session::XWayland:
        return Path::XWayland;
    case Presenter::Session::Wayland:
        return Path::LayerShell;
    case Presenter::Session::X11Composited:
    case Presenter::Session::X11Plain:
        break;
    }
    return Path::X11;
}

bool NativeOverlayWindow::sentAhead() const
{
    return m_presenter->sentAhead();
}

void NativeOverlayWindow::newContext()
{
    m_context.detach();
    m_context =
        DrawingContext::create(m_rect.size(), m_screens->current().visiblePart(m_rect),
                               [this](const QImage &pixels, QRect visible) { present(pixels, visible); });
}

// Returns 0 for a rectangle with an area and 1 otherwise. Negative sizes become 0, and the window
// counts as created either way. Show is needed after each call, because the shown flag is cleared
// here.
int NativeOverlayWindow::Create(int left, int top, int width, int height)
{
    m_rect = QRect(left, top, std::max(width, 0), std::max(height, 0));
    m_created = true;
    m_shown = false;
    refreshCompositorState();
    newContext();
    return (width > 0 && height > 0) ? 0 : 1;
}

void NativeOverlayWindow::InstallEventHandler()
{
    m_eventsInstalled = true;
}

void NativeOverlayWindow::AttachToWindow(QWidget *window, bool)
{
    // The overlay belongs above every application, so it stays a window of its own; the parent only
    // decides its lifetime.
    if (window)
        connect(window, &QObject::destroyed, this, &NativeOverlayWindow::Close);
}

void NativeOverlayWindow::Show()
{
    if (!m_created)
        return;
    m_shown = true;
    m_presenter->overlayShown();
}

void NativeOverlayWindow::refreshCompositorState()
{
    // Told by the watch when it changes; asked of the X server (a round trip) only without it.
    if (path() == Path::X11 && !m_watch->watching() && compositorActive() != m_composited)
        compositorChanged(!m_composited);
}

void NativeOverlayWindow::mapAhead()
{
    refreshCompositorState();
    m_presenter->mapAhead();
}

void NativeOverlayWindow::leaveDesktop()
{
    if (m_onScreen)
        return;
    for (const std::unique_ptr<Presenter> &p : m_presenters)
        p->leaveDesktop();
    X11Overlay::flush();
}

// Asks every presenter, not just the current one, since one used before a compositor change may
// still be mapped.
bool NativeOverlayWindow::mapped() const
{
    return std::any_of(m_presenters.begin(), m_presenters.end(),
                       [](const std::unique_ptr<Presenter> &p) { return p->mapped(); });
}

// Keeps the context and the created state, so Show may follow directly; after Close, Create has to
// come first.
void NativeOverlayWindow::Hide()
{
    m_shown = false;
    if (m_onScreen)
        takeOffScreen();
}

void NativeOverlayWindow::Close()
{
    m_created = false;
    m_shown = false;
    m_context.detach();
    m_context = DrawingContext();
    if (m_onScreen)
        takeOffScreen();
}

void NativeOverlayWindow::setIgnoreClicks(bool ignore)
{
    m_ignoreClicks = ignore;
    if (m_presenting && m_onScreen)
        m_presenting->setClicksThrough(ignore);
}

void NativeOverlayWindow::setLeft(int left)
{
    m_rect.moveLeft(left);
    applyGeometry();
}

void NativeOverlayWindow::setTop(int top)
{
    m_rect.moveTop(top);
    applyGeometry();
}

void NativeOverlayWindow::setWidth(int width)
{
    // An unchanged width must not reach newContext, which would replace the context and what was
    // drawn in it.
    if (width == m_rect.width())
        return;
    m_rect.setWidth(std::max(width, 0));
    newContext();
    applyGeometry();
}

void NativeOverlayWindow::setHeight(int height)
{
    if (height == m_rect.height())
        return;
    m_rect.setHeight(std::max(height, 0));
    newContext();
    applyGeometry();
}

void NativeOverlayWindow::applyGeometry()
{
    if (!m_presenting || !m_onScreen)
        return;
    const ScreenMap map = m_screens->current();
    // The visible part is counted from the window's own corner, so it is shifted by that corner
    // before being turned into global coordinates.
    m_presenting->move(map.toGlobal(map.visiblePart(m_rect).translated(m_rect.topLeft())), map);
}

bool NativeOverlayWindow::MouseDown(double, double, int, int, int)
{
    return false;
}

bool NativeOverlayWindow::MouseUp(double, double, int, int, int)
{
    return false;
}

bool NativeOverlayWindow::MouseMoved(double, double, int, double, double)
{
    return false;
}

bool NativeOverlayWindow::MouseDragged(double, double, int, double, double, int)
{
    return false;
}

// Gives -1 until a picture has first reached the screen.
qint64 NativeOverlayWindow::nsecsSincePresented() const
{
    return m_presentedAt.isValid() ? m_presentedAt.nsecsElapsed() : -1;
}

// The median of the remembered takedown times, at most 1 ms, so one slow takedown hardly shifts
// it. Times of 0.4, 0.9 and 0.5 ms sort to 0.4, 0.5, 0.9, and index 3 / 2 = 1 gives 0.5 ms. With
// nothing measured yet it is 0.
qint64 NativeOverlayWindow::nsecsToHide() const
{
    constexpr qint64 kMostNs = 1'000'000;
    const int known = std::min(m_hides, int(m_hideNs.size()));
    if (known == 0)
        return 0;
    std::vector<qint64> last(m_hideNs.begin(), m_hideNs.begin() + known);
    std::sort(last.begin(), last.end());
    return std::min(last[size_t(known / 2)], kMostNs);
}

void NativeOverlayWindow::present(const QImage &pixels, QRect visible)
{
    if (!m_created || !m_shown)
        return;
    if (!m_context.hasContent() || visible.isEmpty()) {
        if (m_onScreen)
            takeOffScreen();
        return;
    }
    const ScreenMap map = m_screens->current();
    const QRect onScreen = map.toGlobal(visible.translated(m_rect.topLeft()));
    // Noted before the call, so that a later takedown goes to this presenter even if the
    // compositor changes in between.
    m_presenting = m_presenter;
    const Presenter::Shown shown = m_presenter->present(pixels, onScreen, map);
    m_presentedFromUpload = shown.fromUpload;
    if (shown.captureNs >= 0)
        m_captureNs = shown.captureNs;
    if (!shown.onScreen)
        return;
    // The clock starts before the signal and the click handling, so the time those take counts as
    // time on screen.
    m_presentedAt.start();
    m_onScreen = true;
    emit presented();
    // Not time-critical: where clicks land follows after the pixels.
    m_presenting->setClicksThrough(m_ignoreClicks);
}

void NativeOverlayWindow::takeOffScreen()
{
    m_onScreen = false;
    if (!m_presenting)
        return;
    if (const qint64 took = m_presenting->takeDown(); took >= 0)
        m_hideNs[size_t(m_hides++ % int(m_hideNs.size()))] = took;
}

void NativeOverlayWindow::uploadAhead(const QImage &pixels)
{
    // Comes first because it may swap the presenter, and the pixels have to go to the one that
    // will show them.
    refreshCompositorState();
    m_presenter->uploadAhead(pixels);
}

} // namespace vantrel
