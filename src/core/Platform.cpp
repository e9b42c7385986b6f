/*
 * Decides from four environment values whether Qt should run on X11, and applies that to the
 * process.
 */
#include "Platform.h"

#include <QtGlobal>

namespace vantrel {

bool shouldUseX11(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                  const QByteArray &xdgSessionType, const QByteArray &display)
{
    // Without DISPLAY there is no X server for xcb to reach.
    if (!qtQpaPlatform.isEmpty() || display.isEmpty())
        return false;
    // Either sign of Wayland is enough.
    return !waylandDisplay.isEmpty() || xdgSessionType.compare("wayland", Qt::CaseInsensitive) == 0;
}

void preferX11OnWayland()
{
    if (shouldUseX11(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"),
                     qgetenv("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace vantrel
