#pragma once

#include "ImageRow.h"
#include "core/TextFile.h"

#include <QStringList>

namespace vantrel {

// The picture list file "vantrellist.txt": one line per row, name, TAB, code; UTF-8. The first empty
// line ends the list.
namespace ListFile {

ImageList parse(const QStringList &lines);
QStringList format(const ImageList &rows);

// Names of the rows whose code is "1", in list order.
QStringList flashNames(const ImageList &rows);

TextFile::ReadResult load(const QString &path, ImageList &rows);
bool save(const QString &path, const ImageList &rows, QString *error = nullptr);

} // namespace ListFile
} // namespace vantrel
