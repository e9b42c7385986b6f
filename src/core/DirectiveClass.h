#pragma once

#include <QString>

namespace vantrel {

// One "#key value" line of the settings file.
struct DirectiveClass
{
    QString text; // the value, everything after the first blank
    QString name; // the key, in lower case
};

} // namespace vantrel
