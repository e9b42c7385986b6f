#pragma once

#include <QByteArray>

namespace vantrel {

// The overlay must sit at absolute screen positions, which Wayland does not give a client; under a
// Wayland session with XWayland running we ask Qt for its X11 platform. An explicit choice stays.
bool shouldUseX11(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                  const QByteArray &xdgSessionType, const QByteArray &display);

// Reads the environment and sets QT_QPA_PLATFORM to xcb when shouldUseX11 says so. Call before
// the QApplication is made.
void preferX11OnWayland();

} // namespace vantrel
