#pragma once

#include <QString>

namespace vantrel {

// The program's texts name the click modifiers as a Mac keyboard labels them: "Control-click" (the
// key Qt calls Meta there) to see a picture, "Command-click" (Qt's Control) to rename or delete it.
// Elsewhere these become the names the user's own keyboard has, for the same keys.
enum class KeyPlatform
{
    Mac,
    Other
};

KeyPlatform currentKeyPlatform();

// `text` with its key names as `platform` labels them; on a Mac, unchanged.
QString withNativeKeyNames(const QString &text, KeyPlatform platform = currentKeyPlatform());

} // namespace vantrel

namespace vantrel {

// Why `key` (QKeySequence portable text, one combination) cannot be the global pause key, or "" when
// it can: a key taken from every program must hold Ctrl, Alt or Super, or be one of F1 to F12, which
// desktops let programs take alone. Space or Enter alone would stop every program from having them.
QString pauseKeyProblem(const QString &key);

} // namespace vantrel
