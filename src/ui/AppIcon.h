#pragma once

#include <QIcon>

namespace vantrel {

// The program's icon, drawn rather than loaded: a framed picture; paused, with two bars over it.
QIcon appIcon(bool paused = false);

} // namespace vantrel
