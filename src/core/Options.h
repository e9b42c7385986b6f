#pragma once

#include "ActiveHours.h"
#include "FlashChoices.h"
#include "picture/PhraseImage.h"

#include <QDateTime>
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
    bool paused = false;           // the user's pause, which outlasts a restart
    QDateTime pausedUntil;         // when that pause ends by itself; invalid: when the user resumes
    FlashContent content = FlashContent::Pictures;
    MonitorMode monitors = MonitorMode::Main;
    int periodVariation = 0; // percent, either way
    ActiveHours activeHours;
    PlacementMode placement = PlacementMode::Centre;
    PhraseStyle phraseStyle; // the scale is the screen's, never read or written here
    QStringList otherLines;
    // The lines read and set aside, for the user, one item each: the line as written, why, and what
    // is used instead ("#Monitors Left — not one of …; Main is used.").
    QStringList notices;
    // All of them in one text, for one message: empty when there are none.
    QString noticeText() const;

    static QString fileName();
    static Options parse(const QStringList &lines);
    QStringList formatLines() const;

    // Defaults when the file is missing or unreadable.
    static Options load(const QString &preferencesFolder);
    // `error` gets the system's reason for a failure.
    bool save(const QString &preferencesFolder, QString *error = nullptr) const;
    static QString filePath(const QString &preferencesFolder);

    // Whether the user's pause holds at `now`.
    bool pausedAt(const QDateTime &now) const
    {
        return paused && (!pausedUntil.isValid() || now < pausedUntil);
    }

    bool operator==(const Options &o) const;

private:
    void readPause(const QString &value);
    void setAside(const QString &line, const QString &why);
    void readColour(const QString &line, const QString &value, QColor &out, const QColor &fallback);
    template <typename E> void readChoiceLine(const QString &line, const QString &value, E &out);
};

} // namespace vantrel
