#pragma once

#include "core/KeyNames.h"

#include <QString>

namespace vantrel {

// The user guide shown in the help window and printed from it, in the words of the desktop it runs on.
QString helpText(KeyPlatform platform = currentKeyPlatform());

} // namespace vantrel
