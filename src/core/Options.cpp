/*
 * Reads the options file into an Options value and writes it back. parse() takes lines of the form
 * "#Key value"; a value it rejects is replaced by a default, mostly with an entry in `notices`,
 * and lines it does not recognise are collected in `otherLines`. formatLines() writes the settings
 * in a fixed order and puts those collected lines after them, so they survive a load and save. A
 * new option therefore needs its place in parse(), formatLines() and operator== alike.
 */
#include "Options.h"

#include "KeyNames.h"
#include "Settings.h"
#include "TextFile.h"

#include <QDir>
#include <algorithm>

namespace vantrel {

namespace {

// One day. parse() clamps the idle minutes to this without a notice, so 2000 becomes 1440.
constexpr int kMostIdleMinutes = 24 * 60;

// Everything but "False" counts as true, including an empty value: "#PauseOnFullScreen" with
// nothing after it switches the option on.
bool readTrue(const QString &value)
{
    return value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

} // namespace

QString Options::fileName()
{
    return QStringLiteral("vantreloptions.txt");
}

Options Options::parse(const QStringList &lines)
{
    Options o;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('#'))) {
            // Blank lines are dropped here, so they are gone after the next save; other lines
            // without a "#" are kept as they stand.
            if (!line.trimmed().isEmpty())
                o.otherLines.append(line);
            continue;
        }
        // The key ends at the first space and the value is all that follows, so values may hold
        // spaces: "#PhraseFont Noto Sans" gives "phrasefont" and "Noto Sans". Lowering the key
        // makes its case irrelevant, so the names compared below must be in lower case.
        const QString key = line.section(QLatin1Char(' '), 0, 0).mid(1).toLower();
        const QString value = line.section(QLatin1Char(' '), 1).trimmed();
        if (key == QLatin1String("pauseonfullscreen"))
            o.pauseOnFullScreen = readTrue(value);
        else if (key == QLatin1String("idleminutes"))
            o.idleMinutes = std::clamp(Settings::asNumber(value), 0, kMostIdleMinutes);
        else if (key == QLatin1String("pausekey")) {
            // An empty value is no problem to pauseKeyProblem, so "#PauseKey" alone means no pause
            // key and gives no notice.
            const QString problem = pauseKeyProblem(value);
            o.pauseKey = problem.isEmpty() ? value : QString();
            if (!problem.isEmpty())
                o.notices << QStringLiteral("The pause key in %1 is not used. %2").arg(fileName(), problem);
        } else if (key == QLatin1String("paused"))
            o.readPause(value);
        else if (key == QLatin1String("flashcontent"))
            o.readChoiceLine(QStringLiteral("FlashContent"), value, o.content);
        else if (key == QLatin1String("monitors"))
            o.readChoiceLine(QStringLiteral("Monitors"), value, o.monitors);
        else if (key == QLatin1String("placement"))
            o.readChoiceLine(QStringLiteral("Placement"), value, o.placement);
        else if (key == QLatin1String("periodvariation")) {
            bool ok = false;
            // toInt() takes the whole text or fails, so "20%" and "15.5" are refused rather than
            // read as 20 and 15. An out-of-range number is refused too, not clamped: 95 gives 0,
            // not 90.
            const int percent = value.toInt(&ok);
            const bool valid = ok && percent >= 0 && percent <= kMostPeriodVariation;
            o.periodVariation = valid ? percent : 0;
            if (!valid)
                o.notices << QStringLiteral("The period's variation in %1, \"%2\", is not a whole number "
                                            "from 0 to %3; it is not varied.")
                                 .arg(fileName(), value)
                                 .arg(kMostPeriodVariation);
        } else if (key == QLatin1String("activehours")) {
            if (!o.activeHours.readHours(value)) {
                // Both ends are cleared together, so that no time from an earlier line stays
                // behind and contradicts the notice.
                o.activeHours.from = o.activeHours.to = QTime();
                o.notices << QStringLiteral("The active hours in %1, \"%2\", are not two times as "
                                            "09:00-17:30; flashing is allowed all day.")
                                 .arg(fileName(), value);
            }
        } else if (key == QLatin1String("activedays")) {
            if (!o.activeHours.readDays(value)) {
                o.activeHours.days = ActiveHours::kEveryDay;
                o.notices << QStringLiteral("The active days in %1, \"%2\", are not days as Mon,Tue,Wed; "
                                            "flashing is allowed every day.")
                                 .arg(fileName(), value);
            }
        } else if (key == QLatin1String("phrasefont"))
            o.phraseStyle.family = value;
        else if (key == QLatin1String("phrasesize")) {
            bool ok = false;
            const int size = value.toInt(&ok);
            const bool valid = ok && size >= kLeastPhrasePoints && size <= kMostPhrasePoints;
            // The fallback comes from a fresh PhraseStyle, the same source formatLines() compares
            // with, so the default size is not repeated here.
            o.phraseStyle.pointSize = valid ? size : PhraseStyle().pointSize;
            if (!valid)
                o.notices << QStringLiteral("The phrase size in %1, \"%2\", is not a whole number of points "
                                            "from %3 to %4; %5 is used.")
                                 .arg(fileName(), value)
                                 .arg(kLeastPhrasePoints)
                                 .arg(kMostPhrasePoints)
                                 .arg(PhraseStyle().pointSize);
        } else if (key == QLatin1String("phrasebold"))
            o.phraseStyle.bold = readTrue(value);
        else if (key == QLatin1String("phrasecolour"))
            o.readColour(QStringLiteral("PhraseColour"), value, o.phraseStyle.fill, PhraseStyle().fill);
        else if (key == QLatin1String("phraseoutline"))
            o.readColour(QStringLiteral("PhraseOutline"), value, o.phraseStyle.outline,
                         PhraseStyle().outline);
        else
            o.otherLines.append(line);
    }
    return o;
}

QStringList Options::formatLines() const
{
    // These four lines are written even at their defaults. Trimming removes the space left behind
    // by an empty pause key. The end of a pause is written in UTC, to the whole second, so it
    // names the same moment if the time zone changes before it is read.
    QStringList lines{
        QStringLiteral("#PauseOnFullScreen %1").arg(pauseOnFullScreen ? "True" : "False"),
        QStringLiteral("#IdleMinutes %1").arg(idleMinutes),
        QStringLiteral("#PauseKey %1").arg(pauseKey).trimmed(),
        QStringLiteral("#Paused %1")
            .arg(!paused                 ? QStringLiteral("False")
                 : pausedUntil.isValid() ? pausedUntil.toUTC().toString(Qt::ISODate)
                                         : QStringLiteral("True")),
    };
    // Only what differs from what the program always did, so that a file of the defaults stays as
    // it was.
    if (content != FlashContent::Pictures)
        lines << QStringLiteral("#FlashContent ") + choiceName(content);
    if (monitors != MonitorMode::Main)
        lines << QStringLiteral("#Monitors ") + choiceName(monitors);
    if (periodVariation != 0)
        lines << QStringLiteral("#PeriodVariation %1").arg(periodVariation);
    if (!activeHours.allDay())
        lines << QStringLiteral("#ActiveHours ") + activeHours.hoursText();
    if (activeHours.days != ActiveHours::kEveryDay)
        lines << QStringLiteral("#ActiveDays ") + activeHours.daysText();
    if (placement != PlacementMode::Centre)
        lines << QStringLiteral("#Placement ") + choiceName(placement);
    // A default style to compare with: a phrase setting is written only where it differs, and a
    // missing line reads back as that default.
    const PhraseStyle plain;
    if (!phraseStyle.family.isEmpty())
        lines << QStringLiteral("#PhraseFont ") + phraseStyle.family;
    if (phraseStyle.pointSize != plain.pointSize)
        lines << QStringLiteral("#PhraseSize %1").arg(phraseStyle.pointSize);
    if (phraseStyle.bold != plain.bold)
        lines << QStringLiteral("#PhraseBold %1").arg(phraseStyle.bold ? "True" : "False");
    // name() gives the "#rrggbb" form, the only one readColour() accepts. It carries no alpha, so
    // transparency would not survive a save.
    if (phraseStyle.fill != plain.fill)
        lines << QStringLiteral("#PhraseColour ") + phraseStyle.fill.name();
    if (phraseStyle.outline != plain.outline)
        lines << QStringLiteral("#PhraseOutline ") + phraseStyle.outline.name();
    // Collected lines keep their order among themselves but move behind the known options,
    // wherever they stood in the file.
    return lines + otherLines;
}

// The type of `out` picks the readChoice() overload and so the table of names. E() is the
// enumerator with value 0, which makes the first one in each enum its default.
template <typename E> void Options::readChoiceLine(const QString &key, const QString &value, E &out)
{
    if (readChoice(value, out))
        return;
    // readChoice() leaves `out` alone on failure, so without this a value from an earlier line
    // would stay in force while the notice names the default.
    out = E();
    // Passing all the texts to one arg() call fills the places in a single pass, so a "%1" inside
    // the user's value is shown as it is.
    notices << QStringLiteral("The %1 line in %2 says \"%3\", which is not one of %4; %5 is used.")
                   .arg(key, fileName(), value, choiceNames(E()).join(QStringLiteral(", ")), choiceName(E()));
}

void Options::readColour(const QString &key, const QString &value, QColor &out, const QColor &fallback)
{
    // Only "#rrggbb": a colour name would read differently with another version of the toolkit.
    const QColor colour = QColor::fromString(value);
    // fromString() also takes names and other lengths such as "#fff"; the size and the leading "#"
    // leave only six digits, and isValid() turns away non-hex ones such as "#12345g".
    const bool valid = value.size() == 7 && value.startsWith(QLatin1Char('#')) && colour.isValid();
    out = valid ? colour : fallback;
    if (!valid)
        notices << QStringLiteral("The %1 line in %2 says \"%3\", which is not a colour as #ffffff; %4 is "
                                  "used.")
                       .arg(key, fileName(), value, fallback.name());
}

// "True" until resumed, a time (ISO 8601) until then, anything else not paused.
void Options::readPause(const QString &value)
{
    // Cleared first, so an unreadable value ends as not paused even after an earlier line that
    // paused.
    paused = false;
    pausedUntil = QDateTime();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        paused = true;
        return;
    }
    const QDateTime until = QDateTime::fromString(value, Qt::ISODate);
    // The time is not compared with the clock: one already past still sets `paused`, and whoever
    // uses it must check `pausedUntil`.
    if (until.isValid()) {
        paused = true;
        pausedUntil = until;
    }
}

Options Options::load(const QString &preferencesFolder)
{
    QStringList lines;
    // Without a folder or a readable file the defaults are returned, with no notice to tell this
    // from a file of defaults.
    if (preferencesFolder.isEmpty() || TextFile::readLines(QDir(preferencesFolder).filePath(fileName()),
                                                           lines) != TextFile::ReadResult::Read)
        return Options();
    return parse(lines);
}

QString Options::filePath(const QString &preferencesFolder)
{
    return QDir(preferencesFolder).filePath(fileName());
}

bool Options::save(const QString &preferencesFolder, QString *error) const
{
    // This failure leaves `error` untouched, so callers must go by the return value.
    if (preferencesFolder.isEmpty())
        return false;
    return TextFile::writeAtomically(filePath(preferencesFolder), TextFile::joinLines(formatLines()), error);
}

// Compares the settings and the collected lines but not `notices`, so two values that differ only
// in their notices are equal.
bool Options::operator==(const Options &o) const
{
    return pauseOnFullScreen == o.pauseOnFullScreen && idleMinutes == o.idleMinutes &&
           pauseKey == o.pauseKey && paused == o.paused && pausedUntil == o.pausedUntil &&
           content == o.content && monitors == o.monitors && periodVariation == o.periodVariation &&
           activeHours == o.activeHours && placement == o.placement && phraseStyle == o.phraseStyle &&
           otherLines == o.otherLines;
}

} // namespace vantrel
