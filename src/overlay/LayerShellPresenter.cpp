#include "LayerShellPresenter.h"

#include "NativeOverlayWindow.h"
#include "ScreenWatch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vantrel {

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
    // On the output of the monitor the flash was made for (its top-left corner is the same in Qt's
    // logical pixels and the compositor's), placed and sized in that output's logical pixels as the
    // monitor's device pixels are to them.
    const QRect onMonitor(onScreen.topLeft() - map.screenOrigin, pixels.size());
    QSize monitor;
    for (const Monitor &m : m_owner.screens().layout().monitors)
        if (m.geometry.topLeft() == map.screenOrigin)
            monitor = m.geometry.size();
    const QList<LayerSurface::Output> outputs = m_layer.outputs();
    for (int i = 0; i < outputs.size(); ++i)
        if (!monitor.isEmpty() && outputs[i].logical.topLeft() == map.screenOrigin) {
            shown.onScreen =
                m_layer.show(pixels, i, placeOnOutput(onMonitor, monitor, outputs[i].logical.size()));
            return shown;
        }
    // An output unknown to the program's screens: where the compositor chooses, one to one.
    shown.onScreen = m_layer.show(pixels, onMonitor.topLeft());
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
