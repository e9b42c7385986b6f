#pragma once

#include <QStringList>

namespace vantrel {

// The interfaces the Wayland compositor named by WAYLAND_DISPLAY offers (one round trip on a
// connection made for it); none when there is no Wayland session.
QStringList waylandGlobals();

} // namespace vantrel
