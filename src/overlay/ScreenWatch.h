#pragma once

#include "core/ScreenLayout.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <memory>

class QScreen;

namespace vantrel {

class WaylandOutputs;

// Reads the desktop's monitors (RandR's device pixels through the X server; on Wayland without
// XWayland the compositor's outputs in their own pixels; else Qt's screens) and keeps the layout as
// last read, with the monitor the flashes go to. The one place that asks.
class ScreenWatch : public QObject
{
    Q_OBJECT
public:
    explicit ScreenWatch(QObject *parent = nullptr);
    ~ScreenWatch() override;

    // The layout as last read; read again first when Qt's view of the screens has changed.
    const ScreenLayout &layout() const;
    // Asks the X server again even though Qt's view has not changed (the window manager may change
    // its work area after Qt has settled); whether the layout changed.
    bool refresh();

    // The monitor at `geometry` (global device pixels) takes the flashes from now on; an empty
    // rectangle: the main one, or every one at once with `spanning`.
    void setFlashMonitor(const QRect &geometry, bool spanning = false);
    // The overlay's coordinates: of the flash monitor while it is there, else of the main one.
    ScreenMap current() const;

    // The monitors as the X server has them this moment (the layout is not read again for it), the
    // main one first; Qt's screens without RandR.
    static QList<QRect> monitorsNow();
    // The layout as it is now, read afresh.
    static ScreenLayout read();

signals:
    // The layout read differs from the one before.
    void changed();

private:
    struct Logical
    {
        QList<QRect> geometries;
        QRect available;
        double ratio = 1;
        bool operator==(const Logical &o) const
        {
            return geometries == o.geometries && available == o.available && ratio == o.ratio;
        }
    };
    static Logical logicalNow();
    // With `outputs`, where the platform is Qt's Wayland and there is no X server.
    static ScreenLayout read(WaylandOutputs *outputs);
    void watch(QScreen *screen);
    // Reads the layout, if it is to be read again; whether it changed, which `changed` tells too.
    bool tellIfChanged();

    std::unique_ptr<WaylandOutputs> m_outputs; // kept, as the layout is read before every flash
    mutable Logical m_logical;
    mutable ScreenLayout m_layout;
    mutable bool m_valid = false;
    QRect m_flashMonitor;
    bool m_spanning = false;
};

} // namespace vantrel
