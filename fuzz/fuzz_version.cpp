// Version comparison and the one reader of numbers, from any text and any running version.
#include "core/Numbers.h"
#include "update/UpdateDocument.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    if (size < 6)
        return 0;
    uint16_t running[3];
    std::memcpy(running, data, sizeof running);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 6, qsizetype(size - 6));
    const bool current = UpdateDocument::isCurrent(text, running[0], running[1], running[2]);
    // Equal only when each field reads as that number: never by wrapping around.
    const QString version = QStringLiteral("%1.%2.%3").arg(running[0]).arg(running[1]).arg(running[2]);
    if (!UpdateDocument::isCurrent(version, running[0], running[1], running[2]))
        __builtin_trap();
    if (current && leadingInteger(text.section(QLatin1Char('.'), 0, 0)) != running[0])
        __builtin_trap();
    const int n = leadingInteger(text);
    if (text.trimmed().isEmpty() && n != 0)
        __builtin_trap();
    return 0;
}
