#pragma once

#include <QString>

namespace vantrel {

// The rules for giving a picture file a new name or deleting it, kept inside the pictures folder.
namespace PictureFiles {

struct SplitName
{
    QString base;      // what the dialog shows and edits
    QString extension; // with its dot, such as ".jpg" or ".tiff"; may be empty
};

// ".jpg"-like (dot fourth from the end) or ".tiff"-like (dot fifth from the end) extensions first;
// any other name splits at its last dot, or has no extension at all.
SplitName split(const QString &fileName);

// The new file name for `newBase`, and whether it only differs from `oldBase` in letter case (a space
// then goes before the extension).
QString newFileName(const QString &oldBase, const QString &newBase, const QString &extension,
                    bool *madeDistinct);

// An empty text when `name` can be a file directly inside the pictures folder, or the reason why not.
QString problemWith(const QString &name);

// problemWith, and a new name also may not be empty nor start with a dot, which would hide the file.
QString problemWithNewName(const QString &newBase, const QString &newName);

enum class RenameResult
{
    Renamed,
    SourceMissing,
    TargetExists,
    Refused,
    Failed
};

// Renames in one step inside `folder`, never replacing an existing file. On any failure the old file
// stays where it is. `error` gets the system's reason for Failed.
RenameResult rename(const QString &folder, const QString &from, const QString &to, QString *error = nullptr);

// Whether the desktop's trash (XDG_DATA_HOME/Trash) can take `path`: it lies on the home folder's file
// system, where moving it there is a rename that the file manager can undo.
bool trashCanTake(const QString &path);

// The desktop's trash folder in the user's data folder.
QString homeTrash();

// Moves `path` into the home trash, with the record the file manager needs to put it back.
bool moveToTrash(const QString &path);

} // namespace PictureFiles
} // namespace vantrel
