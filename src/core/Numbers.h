#pragma once

#include <QString>

namespace vantrel {

// The whole part of the decimal number at the start of `text`, after leading blanks and an optional
// sign: "40ms" is 40, "-7.5" is -7, "abc" is 0. Only ASCII digits count. Absurdly long numbers
// saturate at the ends of int instead of wrapping around. The one reader of numbers in the program's
// files and in the update document.
int leadingInteger(const QString &text);

} // namespace vantrel
