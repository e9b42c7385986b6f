// Picture files through the decoder the flash and the preview use, with its limits: any bytes, under
// every name the pictures folder takes.
#include "core/PictureChoice.h"
#include "picture/PictureDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir *folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Image plug-ins (TIFF) are found through the application object.
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    static const char *const names[] = {"p.jpg", "p.png", "p.gif", "p.tif", "p.tiff"};
    const QString path = folder->filePath(QString::fromLatin1(names[size % 5]));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const PictureDecoder::Decoded d = PictureDecoder::load(path, [](QSize upright) {
        return PictureChoice::ComputePlacement(upright, true, 320, 200, 1.0).drawn;
    });
    if (!d.pixels.isNull() && (d.pixels.width() > 4000 || d.pixels.height() > 4000))
        __builtin_trap();
    QFile::remove(path);
    return 0;
}
