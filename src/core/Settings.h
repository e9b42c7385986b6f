#pragma once

#include "AppState.h"
#include "TextFile.h"

#include <QStringList>

namespace vantrel {

// The settings file "vantrel.txt": "#key value" lines read into AppState at start-up and seven
// lines written back at quit.
namespace Settings {

QString fileName();

// Leading decimal number of `value` cut at its first ",", fraction dropped; 0 when there is none.
int asNumber(const QString &value);

// Appends the directives of `lines` to `directives`; a line that is neither a directive nor a
// comment ends the reading.
void parseDirectives(const QStringList &lines, QVector<DirectiveClass> &directives);

// Whether `bytes` can be a settings file: UTF-8 text whose first line, unless it has none, is a
// directive or a comment.
bool isSettingsText(const QByteArray &bytes);

// False when the file is absent, cannot be opened as text, or is no settings file (isSettingsText).
bool ReadDirectives(const QString &path, QVector<DirectiveClass> &directives);

void applyDefaults(AppState &state);
void applyDirectives(const QVector<DirectiveClass> &directives, AppState &state);

// The seven lines that SaveSettings writes, in order.
QStringList formatLines(const AppState &state);

// The defaults unless the file was Read. Unreadable: it is there but is no file this program can read
// (not a regular file, no access, or not isSettingsText); the caller keeps it from being written over.
TextFile::ReadResult LoadSettings(const QString &preferencesFolder, AppState &state);

// Replaces the file atomically; on failure the old file stays and `error` says why.
bool SaveSettings(const QString &preferencesFolder, const AppState &state, QString *error = nullptr);

} // namespace Settings
} // namespace vantrel
