#include "LayerShellPresenter.h"

#include "NativeOverlayWindow.h"
#include "ScreenWatch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vantrel {

namespace {

// The index among `outputs` of the output monitor `m` is, -1 when it is not told.
int outputOf(const Monitor &m, const QList<LayerSurface::Output> &outputs)
{
    for (int i = 0; i < outputs.size(); ++i)
        if (!m.output.isEmpty() && outputs[i].name == m.output && !outputs[i].logical.isEmpty())
            return i;
    return -1;
}

} // namespace

std::unique_ptr<LayerShellPresenter> LayerShellPresenter::make(NativeOverlayWindow &owner)
{
    std::unique_ptr<LayerShellPresenter> p(new LayerShellPresenter(owner));
    if (!p->m_layer.ok())
        return nullptr;
    return p;
}

QRect LayerShellPresenter::placeOnOutput(const QRect &onMonitor, const QSize &monitor, const QSize &output)
{
    if (monitor.isEmpty() || output.isEmpty())
        return onMonitor;
    const double x = double(monitor.width()) / output.width(), y = double(monitor.height()) / output.height();
    return QRect(
        QPoint(qRound(onMonitor.x() / x), qRound(onMonitor.y() / y)),
        QSize(std::max(1, qRound(onMonitor.width() / x)), std::max(1, qRound(onMonitor.height() / y))));
}

Presenter::Shown LayerShellPresenter::present(const QImage &pixels, const QRect &onScreen,
                                              const ScreenMap &map)
{
    Shown shown;
    shown.fromUpload = m_layer.prepared(pixels);
    const QRect drawn(onScreen.topLeft(), pixels.size());
    const QList<Monitor> &monitors = m_owner.screens().layout().monitors;
    // Outputs change seldom: asked of the compositor, a round trip while the flash waits, only when
    // one the picture goes to is not among those already heard.
    QList<LayerSurface::Output> outputs = m_layer.outputsHeard();
    if (std::any_of(monitors.begin(), monitors.end(), [&](const Monitor &m) {
            return !(drawn & m.geometry).isEmpty() && outputOf(m, outputs) < 0;
        }))
        outputs = m_layer.outputs();
    // Each monitor's part of the picture on its own output (every monitor at once: a part on each),
    // placed and sized in that output's logical pixels as the monitor's pixels are to them.
    QList<LayerSurface::Piece> pieces;
    for (const Monitor &m : monitors) {
        const QRect part = drawn & m.geometry;
        const int output = outputOf(m, outputs);
        if (part.isEmpty() || output < 0)
            continue;
        // On one monitor alone, the pixels as they were sent ahead.
        const QImage piece = part == drawn ? pixels : pixels.copy(part.translated(-drawn.topLeft()));
        pieces.append({piece, output,
                       placeOnOutput(part.translated(-m.geometry.topLeft()), m.geometry.size(),
                                     outputs[output].logical.size())});
    }
    if (!pieces.isEmpty()) {
        shown.onScreen = m_layer.show(pieces);
        return shown;
    }
    // Outputs the compositor did not tell: where it chooses, one to one.
    shown.onScreen = m_layer.show(pixels, drawn.topLeft() - map.screenOrigin);
    return shown;
}

qint64 LayerShellPresenter::takeDown()
{
    QElapsedTimer clock;
    clock.start();
    m_layer.hide();
    return clock.nsecsElapsed();
}

} // namespace vantrel
