#pragma once

#include "core/ModeTimer.h"
#include "overlay/DrawingContext.h"

#include <QObject>

namespace vantrel {

struct AppState;
class MyOverlay;
class Window1;

// What the control panel's flash timers do: start a flash on the overlay, and end it.
class FlashScheduler : public QObject
{
    Q_OBJECT
public:
    FlashScheduler(AppState &state, MyOverlay &overlay, Window1 &panel, QObject *parent = nullptr);

    void PictureFlashTimer_Action();
    void PictureFlashTime_Action();

    // The overlay's drawing context of the latest flash.
    const DrawingContext &OverlayContext() const { return m_overlayContext; }

private:
    void hide();

    AppState &m_state;
    MyOverlay &m_overlay;
    Window1 &m_panel;
    DrawingContext m_overlayContext;
    ModeTimer m_frameFloor{0, this, Qt::PreciseTimer};
    bool m_flashing = false;
};

} // namespace vantrel
