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
// folder's real path and how to begin with the sample pictures.
QString noValidFilesMessage(const QString &folder, KeyPlatform platform = currentKeyPlatform());

// Names the pictures left out of the list because the list file cannot hold their names.
QString unkeepableMessage(const QStringList &names);

} // namespace FolderSync
} // namespace vantrel
