#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The program's own options beyond the seven settings, in "vantreloptions.txt" beside the settings
// file: "#Key value" lines like those, read with defaults when missing, written atomically. Lines of
// keys this version does not know are kept as they were.
struct Options
{
    bool pauseOnFullScreen = true; // no flash while a full-screen program has the focus
    int idleMinutes = 5;           // no flash after this long without keyboard or mouse; 0 = never
    QString pauseKey;              // a global shortcut that pauses and resumes, as QKeySequence text
    QStringList otherLines;

    static QString fileName();
    static Options parse(const QStringList &lines);
    QStringList formatLines() const;

    // Defaults when the file is missing or unreadable.
    static Options load(const QString &preferencesFolder);
    bool save(const QString &preferencesFolder) const;

    bool operator==(const Options &o) const;
};

} // namespace vantrel
