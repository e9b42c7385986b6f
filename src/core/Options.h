#pragma once

#include "ActiveHours.h"
#include "FlashChoices.h"
#include "picture/PhraseImage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

struct Options;

// One value of an option that takes one of a few: its enumerator, as a number, and what the Options
// dialog calls it.
struct OptionChoice
{
    int value;
    const char *label; // UTF-8
};

// One option of the file, all of it in one place, so that a new option is one row. Its default is
// what a plain Options holds: what is used when its line is missing or cannot be used, and what
// leaves its line out of the file.
struct OptionRow
{
    QLatin1String key; // as written after '#'; read in any case
    // The first lines, which the program always wrote; the others only when not at their default.
    bool alwaysWritten;
    // Takes the line's value; false when it cannot be used, and the option is then its default.
    bool (*read)(Options &o, const QString &value);
    // Why a value that could not be used was set aside, and what is used instead; none: the default
    // is used without a word.
    QString (*notice)(const QString &value);
    // The value as written after the key; empty: the key alone.
    QString (*write)(const Options &o);
    bool (*same)(const Options &a, const Options &b);
    void (*reset)(Options &o);
    // For an option of a few values: all of them, in the order the dialog offers them.
    const OptionChoice *choices = nullptr;
    int choiceCount = 0;

    QList<OptionChoice> choiceList() const { return QList<OptionChoice>(choices, choices + choiceCount); }
};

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
    // The options of the file, in the order their lines are written.
    static QList<OptionRow> rows();
    // The row of `key`, in any case; null for a key this version does not know.
    static const OptionRow *row(QStringView key);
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
};

} // namespace vantrel
