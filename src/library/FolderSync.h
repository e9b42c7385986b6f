#pragma once

#include "FolderListing.h"
#include "ImageRow.h"
#include "core/KeyNames.h"

namespace vantrel {

// Keeps the picture list in step with the pictures folder. A row names a file exactly, or else takes the
// spelling of a file whose name differs only in letter case: on Linux only the exact name opens.
namespace FolderSync {

// Beyond the five endings of old (jpg, png, tif, gif, tiff), the endings of pictures Qt can read
// here: jpeg, jpe, webp, bmp, svg, as far as their readers are installed.
const QStringList &otherPictureEndings();

// "jpg", "png", "tif", "gif" or "tiff" at the very end of the name, in any letter case (no dot is
// needed, and folders pass too), or a dot and one of otherPictureEndings().
bool isValidPictureName(const QString &name);

// The listed names that are valid picture names, in listing order.
QStringList pictureNames(const FolderListing &listing);

// Gives every picture row that names no file exactly the spelling of a file that differs only in letter
// case, preferring one that no row names yet; check, place and category stay.
void AdoptFolderSpelling(ImageList &rows, const QStringList &folderNames);

// Appends a checked row, in `folderNames` order, for every name that no row has yet.
void AddNewPictures(ImageList &rows, const QStringList &folderNames);

// Drops every row not starting with "*" whose name is not among `folderNames`.
void RemoveMissingPictures(ImageList &rows, const QStringList &folderNames);

// What is said when `folder` holds no picture: on macOS in the words it always had, elsewhere with the
// folder's real path and how to begin with the sample pictures (samplesCommand of this program, PATH
// and working folder).
QString noValidFilesMessage(const QString &folder, KeyPlatform platform = currentKeyPlatform());

// The command that adds the samples, as it can be typed in `workingFolder`: the plain name when
// `onPath` (what PATH finds for "vantrel") is `program` itself, else `program`'s path relative to the
// working folder when it lies within it, else its absolute path; quoted for the shell where needed.
QString samplesCommand(const QString &program, const QString &onPath, const QString &workingFolder);

// Names the pictures left out of the list because the list file cannot hold their names.
QString unkeepableMessage(const QStringList &names);

} // namespace FolderSync
} // namespace vantrel
