#pragma once

#include <QString>

namespace vantrel {

// The user guide shown in the help window and printed from it.
QString helpText();

} // namespace vantrel
