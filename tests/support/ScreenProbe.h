#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

struct _XDisplay;

namespace vantrel::test {

// Reads the screen from outside the program, as a person would see it: the root window's pixels,
// polled with XGetImage. Also makes a window of its own that holds the keyboard focus.
class ScreenProbe
{
public:
    struct Run
    {
        int start = 0; // first index along the strip
        int end = 0;   // last index, inclusive
        QColor colour;
    };

    struct Flash
    {
        double onMs = 0;     // first sample that differed from the background, since the probe began
        double offMs = 0;    // first sample that was the background again
        double lastOnMs = 0; // last sample that still differed
        QColor colour;       // at the watch point, first seen
        QVector<Run> row;    // along the watch point's row, at first sight
        QVector<Run> column; // along its column
        unsigned long focusDuring = 0;
        unsigned long focusAfter = 0;
    };

    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe &) = delete;
    ScreenProbe &operator=(const ScreenProbe &) = delete;

    bool ok() const { return m_display != nullptr; }
    int width() const;
    int height() const;
    double nowMs() const;
    QColor pixel(int x, int y);
    bool compositorRunning() { return selectionOwned("_NET_WM_CM_S0"); }
    // Some client owns the X selection of that name (a compositor, a tray).
    bool selectionOwned(const char *name);

    // A plain window of `colour` at that place, given the keyboard focus. Returns its id.
    unsigned long makeFocusedWindow(int x, int y, int w, int h, QColor colour);

    // A window of another program's kind, for the situations a desktop has; mapped before this returns.
    struct WindowKind
    {
        bool overrideRedirect = false; // placed by nobody, above the managed windows, as lockers do
        bool inputOnly = false;        // draws nothing
        bool undecorated = false;      // asks the window manager for no frame
        bool focused = false;          // given the keyboard focus
        QColor colour = Qt::black;
        QString title = QStringLiteral("probe window");
    };
    unsigned long makeWindow(int x, int y, int w, int h, const WindowKind &kind);
    void destroyWindow(unsigned long window);
    // To the bottom of the stack, below every other window.
    void lowerWindow(unsigned long window);
    // Requests reach the X server before this returns.
    void sync();
    unsigned long focus();
    // The title of the window the window manager calls active (_NET_ACTIVE_WINDOW), or "".
    QString activeWindowTitle();
    // Whether a window of that title is iconified (WM_STATE Iconic).
    bool iconic(const QString &name);
    bool windowNamed(const QString &name) { return windowsNamed(name) > 0; }
    // Windows of that title, whoever made them: those on screen, or all.
    int windowsNamed(const QString &name, bool viewableOnly = false);

    // Waits for up to `count` flashes at (x, y), each a change away from `background`, for at most
    // `timeoutMs`, or until `done` says so between flashes (asked every few milliseconds). Strips are
    // read the moment a flash is seen, with the X server held so that they show the same screen as the
    // sample, unless `strips` is false.
    QVector<Flash> watch(int x, int y, QColor background, int count, double timeoutMs, bool strips = true,
                         const std::function<bool()> &done = {});
    // Times (x, y) showed `colour` (a picture's) within `timeoutMs`; ends early once `count` of them
    // have ended, or once `done` says so (asked every few milliseconds): for a watch that lasts until
    // the program under test has decided.
    QVector<Flash> watchFor(int x, int y, QColor colour, int count, double timeoutMs,
                            const std::function<bool()> &done = {});
    // A rest between watchFor's samples: watching for 50 ms pictures need not take a whole core from
    // the program under test and from tests beside it. None by default (for timing).
    void setSampleGapUs(int us) { m_sampleGapUs = us; }
    // Holds the keyboard, as a locker does, or lets it go.
    bool grabKeyboard(bool grab);
    // Another program holds the keyboard (a locker that draws nothing).
    bool keyboardGrabbed();

    static QVector<Run> runs(const QVector<QColor> &pixels, int tolerance = 6);

private:
    QVector<QColor> strip(int x, int y, int w, int h);
    // Every window of that title, in the first levels of the tree, mapped or not.
    void forEachWindowNamed(const QString &name, const std::function<void(unsigned long)> &visit);

    ::_XDisplay *m_display = nullptr;
    unsigned long m_root = 0;
    std::int64_t m_startNs = 0;
    int m_sampleGapUs = 0;
};

bool closeTo(const QColor &a, const QColor &b, int tolerance = 6);

} // namespace vantrel::test
