// The update document as a server might send it, from any bytes.
#include "update/UpdateDocument.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString version = UpdateDocument::returnValue(body, QStringLiteral("CurrentVersion"));
    const QString description = UpdateDocument::returnValue(body, QStringLiteral("Description"));
    const QString free = UpdateDocument::returnValue(body, QStringLiteral("Free"));
    if (version.size() > body.size() || description.size() > body.size())
        __builtin_trap();
    (void)UpdateDocument::isCurrent(version, 1, 0, 0);
    (void)UpdateDocument::offerText(version, QStringLiteral("1.0"), UpdateDocument::isFree(free));
    // Whatever the description, what is shown fits a screen.
    const QString shown = UpdateDocument::shortened(description);
    if (shown.size() > 1201 + 1201 / 60 + 1 || shown.count(QLatin1Char('\n')) > 19)
        __builtin_trap();
    return 0;
}
