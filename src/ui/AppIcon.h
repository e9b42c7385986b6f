#pragma once

#include <QIcon>

namespace vantrel {

// The program's icon, from the PNG sizes made of data/icons/vantrel.svg; paused, with two bars over it.
QIcon appIcon(bool paused = false);

} // namespace vantrel
