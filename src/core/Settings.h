#pragma once

#include "AppState.h"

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

// False when the file is absent or cannot be opened as text.
bool ReadDirectives(const QString &path, QVector<DirectiveClass> &directives);

void applyDefaults(AppState &state);
void applyDirectives(const QVector<DirectiveClass> &directives, AppState &state);

// The seven lines that SaveSettings writes, in order.
QStringList formatLines(const AppState &state);

void LoadSettings(const QString &preferencesFolder, AppState &state);

// Replaces the file atomically; on failure the old file stays and `error` says why.
bool SaveSettings(const QString &preferencesFolder, const AppState &state, QString *error = nullptr);

} // namespace Settings
} // namespace vantrel
