#pragma once

#include <QIODevice>
#include <QImage>
#include <QRect>

namespace vantrel {

// Some PNGs are too large for Qt's reader, which decodes the whole picture at its own depth before
// anything is cut or scaled: a 16-bit photo of 50 megapixels needs 400 MB that way. This reads one
// row at a time instead, at 8 bits a channel, keeping only the rows and columns of `clip` (stored
// pixels) and scaling them to `size` by averaging: it needs the picture it returns and one row.
namespace PngRows {

// Whether every chunk of the PNG in `file` (at its start) up to IEND declares no more bytes than the
// file has after it, nor more than a PNG chunk may hold. A few bytes declaring a text chunk of a
// gigabyte would otherwise cost a gigabyte of memory before any reader finds the file short. True for
// a file that is no PNG, ends early, or is cut off in an IDAT (the readers show what there is of
// those); `file` is left where it was.
bool chunksFit(QIODevice &file);

// Whether `file` (at its start) is a PNG this reads: not interlaced, which only a whole picture can be.
bool readable(QIODevice &file);

// The part `clip` of the PNG in `file`, at `size` (no larger than `clip`), as ARGB32; a null image
// when it cannot be read.
QImage read(QIODevice &file, const QRect &clip, const QSize &size);

} // namespace PngRows
} // namespace vantrel
