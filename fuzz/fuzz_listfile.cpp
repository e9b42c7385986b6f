// The picture list file, from any bytes: parsed, counted, and written back as the program would.
#include "core/TextFile.h"
#include "library/ImageRow.h"
#include "library/ListFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ImageList rows = ListFile::parse(TextFile::splitLines(text));
    const ImageCounts counts = countImages(rows);
    if (counts.checked > counts.pictures || counts.pictures + counts.categories > rows.size())
        __builtin_trap();
    // Written and read again, the rows come back the same.
    const ImageList again =
        ListFile::parse(TextFile::splitLines(QString::fromUtf8(TextFile::joinLines(ListFile::format(rows)))));
    if (ListFile::format(again) != ListFile::format(rows))
        __builtin_trap();
    (void)ListFile::flashNames(rows);
    return 0;
}
