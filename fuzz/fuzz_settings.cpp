// The settings file as the program reads it at start-up, from any bytes.
#include "core/AppState.h"
#include "core/Settings.h"
#include "core/TextFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QVector<DirectiveClass> directives{DirectiveClass{}};
    Settings::parseDirectives(TextFile::splitLines(text), directives);
    AppState state;
    Settings::applyDefaults(state);
    Settings::applyDirectives(directives, state);
    // What is read is written back in seven lines, whatever it was.
    if (Settings::formatLines(state).size() != 7)
        __builtin_trap();
    return 0;
}
