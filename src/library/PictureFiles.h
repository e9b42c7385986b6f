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

// Whether a trash can take `path` by a rename that the file manager can undo: the home trash
// (XDG_DATA_HOME/Trash) for a file on its file system, else $top/.Trash/$uid (where $top/.Trash is a
// shared folder with the sticky bit) or $top/.Trash-$uid at the top of the file's own file system.
bool trashCanTake(const QString &path);

// The desktop's trash folder in the user's data folder.
QString homeTrash();

// Moves `path` into the trash trashCanTake finds, under a name not taken there yet, with its record.
// False, the file where it was, when that cannot be done.
bool moveToTrash(const QString &path);

} // namespace PictureFiles
} // namespace vantrel
