#pragma once

#include "core/FlashGate.h"
#include "core/ModeTimer.h"
#include "overlay/DrawingContext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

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

    // Asked before every flash: a flash it refuses is skipped, not made up later.
    void setGate(std::function<FlashVerdict()> gate) { m_gate = std::move(gate); }
    // Run as a flash begins: what the desktop has said meanwhile is heard before the flash goes ahead.
    void setCatchUp(std::function<void()> catchUp) { m_catchUp = std::move(catchUp); }
    FlashVerdict lastVerdict() const { return m_lastVerdict; }
    // How long the last question to the gate took.
    qint64 lastGateNs() const { return m_lastGateNs; }

    // A lock came: the picture on screen goes now, not at the end of its time; one on its way to the
    // screen goes as soon as it is there.
    void takeDownNow();

    // No flash can come for now (paused, or the last one was held back): the overlay leaves the
    // desktop, so that nothing of it stays over other programs (and a compositor may let a full-screen
    // program past it).
    void holdBack();
    // A flash is due on the period timer: shortly before it the desktop is asked once more, and the
    // overlay mapped ahead if the flash may come.
    void expectFlashes();

    // The overlay's drawing context of the latest flash.
    const DrawingContext &OverlayContext() const { return m_overlayContext; }

private:
    void hide();
    FlashVerdict askGate();
    // Shortly before a flash is due: the desktop is asked then, so the flash itself only shows.
    void forewarned();
    // A second before a flash is due.
    void mapAheadIfFlashing();
    // The picture of a flash that found none ready is ready now.
    void lateFlash();

    AppState &m_state;
    MyOverlay &m_overlay;
    Window1 &m_panel;
    DrawingContext m_overlayContext;
    ModeTimer m_frameFloor{0, this, Qt::PreciseTimer};
    bool m_flashing = false;
    bool m_lockDuringFlash = false;
    std::function<FlashVerdict()> m_gate;
    std::function<void()> m_catchUp;
    QTimer m_mapAhead;
    FlashVerdict m_lastVerdict = FlashVerdict::Flash;
    std::optional<FlashVerdict> m_earlyVerdict;
    QElapsedTimer m_earlyAt;
    qint64 m_lastGateNs = 0;
    QList<QRect> m_shownOn; // the monitors of the flash under way
};

} // namespace vantrel
