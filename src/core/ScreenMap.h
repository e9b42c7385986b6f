#pragma once

#include "core/FlashChoices.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

namespace vantrel {

// Where the overlay's coordinates are on the desktop. The flash works in device pixels (a picture at
// natural size shows one picture pixel on one device pixel, whatever the scale factor) measured from
// the top-left corner of the main screen's available area; Qt places windows in logical pixels of
// the whole desktop. Qt keeps a screen's top-left corner the same in both and scales from there.
struct ScreenMap
{
    QPoint screenOrigin;  // the main screen's top-left corner, logical and device alike
    double ratio = 1.0;   // device pixels per logical pixel
    QRect availableLocal; // the main screen's available area, device pixels, relative to screenOrigin
    QRect desktop;        // every screen together, device pixels, global
    // The monitor a flash is cut to, device pixels, global: a picture larger than it never reaches
    // its neighbour. Empty: the whole desktop (one window over every monitor at once).
    QRect monitor;

    static ScreenMap fromLogical(QRect screenGeometry, QRect availableGeometry, double ratio, QRect desktop);
    // From the screens' own device pixels (as the X server has them), which Qt's logical ones only
    // approximate under a scale factor that does not divide them.
    static ScreenMap fromDevice(QRect screen, QRect available, double ratio, QRect desktop);
    struct Refresh
    {
        QRect geometry; // global device pixels
        double hz = 0;  // 0: not told
    };
    // The refresh rate of a mode from its dot clock (Hz) and totals as RandR has them; of an interlaced
    // one the rate of its fields, as monitors tell it. 0 without totals.
    static double modeHz(quint32 dotClock, int htotal, int vtotal, bool interlace, bool doubleScan);
    // A monitor as RandR lists it, with the rate of the mode each of its outputs shows (0: not told).
    struct RandrMonitor
    {
        QRect geometry; // global device pixels
        bool primary = false;
        QList<double> outputHz;
    };
    // The rate of each monitor's outputs from the CRTC each shows on (0: none, so rate 0), given the
    // rates of those CRTCs in the order the outputs list them, one for each output that has one.
    static QList<QList<double>> outputRates(const QList<QList<quint32>> &crtcOfOutputs,
                                            const QList<double> &crtcRates);
    // RandR's monitors, the main one first, each at the slowest rate its outputs tell (0: none tells):
    // a picture held for one refresh of that is seen on every output of a cloned monitor.
    static QList<Refresh> monitorRates(const QList<RandrMonitor> &monitors);
    // One refresh of the slowest of the monitors `shownOn` (global device pixels) that `rates` tell:
    // the least a picture must stay to be seen on each of them. The main monitor's (the first) when
    // none is told, and 60 Hz for a monitor that tells no rate.
    static qint64 frameNs(const QList<Refresh> &rates, const QList<QRect> &shownOn);

    // The overlay's origin: the available area's top-left corner, device pixels, global.
    QPoint origin() const { return screenOrigin + availableLocal.topLeft(); }
    QSize availableSize() const { return availableLocal.size(); }

    // From the overlay's coordinates to global device pixels, and back.
    QRect toGlobal(const QRect &overlayRect) const { return overlayRect.translated(origin()); }
    QPointF overlayPoint(QPointF logicalGlobal) const;

    // The smallest window in logical pixels that covers `deviceGlobal`, and where that window lies in
    // device pixels, rounded as Qt rounds a window's place and size: a window can only start and end
    // on whole logical pixels.
    QRect logicalCover(const QRect &deviceGlobal) const;
    QRect toDevice(const QRect &logicalGlobal) const;

    // Where the pixels of an overlay window at `overlayRect` can be seen (the part over its monitor,
    // or over the screens), in window coordinates.
    QRect visiblePart(const QRect &overlayRect) const;

    bool operator==(const ScreenMap &o) const
    {
        return screenOrigin == o.screenOrigin && ratio == o.ratio && availableLocal == o.availableLocal &&
               desktop == o.desktop && monitor == o.monitor;
    }
    bool operator!=(const ScreenMap &o) const { return !(*this == o); }
};

} // namespace vantrel
