#include "LayerShellPresenter.h"

#include "NativeOverlayWindow.h"
#include "ScreenWatch.h"

#include <QElapsedTimer>

namespace vantrel {

std::unique_ptr<LayerShellPresenter> LayerShellPresenter::make(NativeOverlayWindow &owner)
{
    std::unique_ptr<LayerShellPresenter> p(new LayerShellPresenter(owner));
    if (!p->m_layer.ok())
        return nullptr;
    return p;
}

Presenter::Shown LayerShellPresenter::present(const QImage &pixels, const QRect &onScreen,
                                              const ScreenMap &map)
{
    Shown shown;
    shown.fromUpload = m_layer.prepared(pixels);
    shown.onScreen = m_layer.show(pixels, onScreen.topLeft() - map.screenOrigin);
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
