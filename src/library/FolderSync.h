#pragma once

#include "FolderListing.h"
#include "ImageRow.h"

namespace vantrel {

// Keeps the picture list in step with the pictures folder. Names match whole, ignoring letter case.
namespace FolderSync {

// "jpg", "png", "tif", "gif" or "tiff" at the very end of the name, in any letter case; no dot is
// needed, and folders pass too.
bool isValidPictureName(const QString &name);

// The listed names that are valid picture names, in listing order.
QStringList pictureNames(const FolderListing &listing);

// Appends a checked row, in `folderNames` order, for every name that no row has yet.
void AddNewPictures(ImageList &rows, const QStringList &folderNames);

// Drops every row not starting with "*" whose name is not among `folderNames`.
void RemoveMissingPictures(ImageList &rows, const QStringList &folderNames);

QString noValidFilesMessage();

} // namespace FolderSync
} // namespace vantrel
