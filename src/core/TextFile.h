#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace vantrel {

// Small whole-file text helpers for the program's own files, which the user owns: a save either
// leaves the old file or puts the complete new one in its place, never a torn one.
namespace TextFile {

enum class ReadResult
{
    Missing,
    Unreadable,
    Read
};

// Splits at LF, CR LF or a lone CR; a terminator at the very end does not start another line.
QStringList splitLines(const QString &text);

// Reads the whole of a regular file; anything else in its place (a FIFO, a device, a folder) is
// Unreadable, without waiting on it.
ReadResult readBytes(const QString &path, QByteArray &bytes);

// Reads a UTF-8 file into lines.
ReadResult readLines(const QString &path, QStringList &lines);

// Where a save of `path` lands: the file at the end of its chain of symbolic links, or `path` itself.
QByteArray linkTarget(const QByteArray &path);

// Writes to a temporary file beside `path` (beside its link target, when `path` is a symbolic link),
// flushes it to disk and renames it over that file.
// Returns false, leaving any old file untouched, when any step fails.
// `error`, when given, receives the system's reason for a failure.
bool writeAtomically(const QString &path, const QByteArray &contents, QString *error = nullptr);

// Whether `name` is a temporary file that writeAtomically made for `fileName`: "<fileName>.XXXXXX".
bool isTemporaryOf(const QString &name, const QString &fileName);

// Removes the temporaries of `path` (beside its link target) that a save interrupted by a crash or a
// kill left behind, those last written before `olderThan`; nothing else. Returns how many went.
int removeStaleTemporaries(const QString &path, const QDateTime &olderThan);

// Each line followed by LF, UTF-8.
QByteArray joinLines(const QStringList &lines);

} // namespace TextFile
} // namespace vantrel
