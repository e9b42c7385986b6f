/*
 * Turns the lines of the options file into an Options and back, driven by one table of rows that
 * hold the functions to read, write, compare and reset an option. Parsing starts from the
 * defaults, finds the row of a line's key and lets it read the value; a refused value puts that
 * option back to its default, with a notice where the row has one. Writing walks the same table in
 * order and leaves out what equals the default, unless the row is marked as always written. Lines
 * that match no row are carried along and written after the options.
 */
#include "Options.h"

#include "KeyNames.h"
#include "Settings.h"
#include "TextFile.h"

#include <QDir>
#include <algorithm>
#include <iterator>
#include <type_traits>

namespace vantrel {

namespace {

// One day, 1440. IdleMinutes is clamped to it rather than refused, so a larger number becomes 1440
// without a notice.
constexpr int kMostIdleMinutes = 24 * 60;

// An empty value counts as true as well: a line "#PhraseBold" with nothing after it turns bold on,
// while "FALSE" turns it off.
bool readTrue(const QString &value)
{
    return value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

QString trueFalse(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// A whole number from `least` to `most`, as the file writes it.
bool readWhole(const QString &value, int least, int most, int &out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // Out of range is refused, not clamped, and `out` keeps what it had; the caller's false then
    // leads to the default and a notice.
    if (!ok || n < least || n > most)
        return false;
    out = n;
    return true;
}

// Only "#rrggbb": a colour name would read differently with another version of the toolkit.
bool readColour(const QString &value, QColor &out)
{
    const QColor colour = QColor::fromString(value);
    // The length and the '#' leave one form of those fromString takes: "red", "#fff" and
    // "#80ffffff" fall out here, and "#gggggg" by being invalid.
    if (value.size() != 7 || !value.startsWith(QLatin1Char('#')) || !colour.isValid())
        return false;
    out = colour;
    return true;
}

QString colourNotice(const QColor &fallback)
{
    return QStringLiteral("not a colour as #ffffff; %1 is used.").arg(fallback.name());
}

// E() is the enumerator of value zero: it picks the overload for the type and is also named as the
// default. The notice is therefore true only while the option's default in Options is that
// enumerator.
template <typename E> QString choiceNotice()
{
    return QStringLiteral("not one of %1; %2 is used.")
        .arg(choiceNames(E()).join(QStringLiteral(", ")), choiceName(E()));
}

// The compare and the default of an option that is one field (reached through `Path`, as
// &Options::phraseStyle, &PhraseStyle::fill).
template <auto... Path> struct Field
{
    // o.*Path[0].*Path[1]…
    static const auto &of(const Options &o) { return (o.*....*Path); }
    // Gives a reference into `o`, so that a reader can assign through it; with two members in the
    // path it reaches the field inside the nested struct.
    static auto &of(Options &o) { return (o.*....*Path); }
    static bool same(const Options &a, const Options &b) { return of(a) == of(b); }
    // The default is taken from a fresh Options, so the member's initializer is the one place that
    // states it.
    static void reset(Options &o) { of(o) = of(Options()); }
};

// The rows keep a pointer to these arrays, not a copy, so they must last as long as the table
// does.
constexpr OptionChoice kContentChoices[]{
    {int(FlashContent::Pictures), "Pictures only"},
    {int(FlashContent::Words), "Words only"},
    {int(FlashContent::Both), "Pictures and words"},
};
constexpr OptionChoice kMonitorChoices[]{
    {int(MonitorMode::Main), "The main monitor"},
    {int(MonitorMode::Pointer), "The monitor under the pointer"},
    {int(MonitorMode::Active), "The monitor of the active window"},
    {int(MonitorMode::InTurn), "Each monitor in turn"},
    {int(MonitorMode::All), "Every monitor at once"},
    {int(MonitorMode::Random), "A monitor at random"},
};
constexpr OptionChoice kPlacementChoices[]{
    {int(PlacementMode::Centre), "In the middle of the screen"},
    {int(PlacementMode::Random), "Anywhere it fits, a new place each time"},
};

// An option of a few values: the enumerator at `Member`.
template <auto Member, std::size_t N>
constexpr OptionRow choiceRow(const char *key, const OptionChoice (&choices)[N])
{
    using E = std::decay_t<decltype(Options().*Member)>;
    // The member is a template argument, not a parameter, because these lambdas must capture
    // nothing to become the plain function pointers a row holds.
    return {QLatin1String(key),
            false,
            [](Options &o, const QString &v) { return readChoice(v, o.*Member); },
            [](const QString &) { return choiceNotice<E>(); },
            [](const Options &o) { return choiceName(o.*Member); },
            Field<Member>::same,
            Field<Member>::reset,
            choices,
            int(N)};
}

// An option of "True" or "False", anything but "False" reading as true: the bool at `Path`.
template <auto... Path> constexpr OptionRow trueFalseRow(const char *key, bool alwaysWritten)
{
    return {QLatin1String(key),
            alwaysWritten,
            [](Options &o, const QString &v) {
                Field<Path...>::of(o) = readTrue(v);
                // No value is refused, which is why the row needs no notice.
                return true;
            },
            nullptr,
            [](const Options &o) { return trueFalse(Field<Path...>::of(o)); },
            Field<Path...>::same,
            Field<Path...>::reset};
}

// A colour as "#rrggbb": the QColor at `Path`.
template <auto... Path> constexpr OptionRow colourRow(const char *key)
{
    return {QLatin1String(key),
            false,
            [](Options &o, const QString &v) { return readColour(v, Field<Path...>::of(o)); },
            [](const QString &) { return colourNotice(Field<Path...>::of(Options())); },
            [](const Options &o) { return Field<Path...>::of(o).name(); },
            Field<Path...>::same,
            Field<Path...>::reset};
}

// In the order the lines are written: the four the program always wrote, then the others as they
// came.
constexpr OptionRow kRows[]{
    trueFalseRow<&Options::pauseOnFullScreen>("PauseOnFullScreen", true),
    {QLatin1String("IdleMinutes"), true,
     [](Options &o, const QString &v) {
         // A negative number becomes 0, which means no idle limit.
         o.idleMinutes = std::clamp(Settings::asNumber(v), 0, kMostIdleMinutes);
         return true;
     },
     nullptr, [](const Options &o) { return QString::number(o.idleMinutes); },
     Field<&Options::idleMinutes>::same, Field<&Options::idleMinutes>::reset},
    {QLatin1String("PauseKey"), true,
     [](Options &o, const QString &v) {
         // An empty value has no problem and is taken as no key. "F9" and "Ctrl+P" pass; "Space"
         // is refused, and the notice below asks again for the reason.
         if (!pauseKeyProblem(v).isEmpty())
             return false;
         o.pauseKey = v;
         return true;
     },
     [](const QString &v) { return pauseKeyProblem(v) + QStringLiteral(" No pause key is set."); },
     [](const Options &o) { return o.pauseKey.trimmed(); }, Field<&Options::pauseKey>::same,
     Field<&Options::pauseKey>::reset},
    // "True" until resumed, a time (ISO 8601) until then, anything else not paused.
    {QLatin1String("Paused"), true,
     [](Options &o, const QString &v) {
         const QDateTime until = QDateTime::fromString(v, Qt::ISODate);
         // "False" is refused too, which ends the same way: parse resets the row to not paused,
         // and without a notice function nothing is said. A time already past is still taken;
         // pausedAt decides whether it holds.
         if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0 && !until.isValid())
             return false;
         o.paused = true;
         o.pausedUntil = until;
         return true;
     },
     nullptr,
     [](const Options &o) {
         // Written in UTC, so that the pause ends at the same moment if the computer's time zone
         // changes in between.
         return !o.paused                 ? QStringLiteral("False")
                : o.pausedUntil.isValid() ? o.pausedUntil.toUTC().toString(Qt::ISODate)
                                          : QStringLiteral("True");
     },
     [](const Options &a, const Options &b) {
         return a.paused == b.paused && a.pausedUntil == b.pausedUntil;
     },
     [](Options &o) {
         o.paused = false;
         o.pausedUntil = QDateTime();
     }},
    choiceRow<&Options::content>("FlashContent", kContentChoices),
    choiceRow<&Options::monitors>("Monitors", kMonitorChoices),
    {QLatin1String("PeriodVariation"), false,
     [](Options &o, const QString &v) { return readWhole(v, 0, kMostPeriodVariation, o.periodVariation); },
     [](const QString &) {
         return QStringLiteral("not a whole number from 0 to %1; 0 is used: the period is not varied.")
             .arg(kMostPeriodVariation);
     },
     [](const Options &o) { return QString::number(o.periodVariation); },
     Field<&Options::periodVariation>::same, Field<&Options::periodVariation>::reset},
    // The hours of a whole day are the same however they are written, and are not written.
    {QLatin1String("ActiveHours"), false,
     [](Options &o, const QString &v) { return o.activeHours.readHours(v); },
     [](const QString &) {
         return QStringLiteral("not two times as 09:00-17:30; flashing is allowed all day.");
     },
     [](const Options &o) { return o.activeHours.hoursText(); },
     [](const Options &a, const Options &b) {
         // Two whole days are equal whatever their times; a whole day never equals a part of one,
         // and two parts must agree at both ends.
         const ActiveHours &x = a.activeHours, &y = b.activeHours;
         return x.allDay() ? y.allDay() : (!y.allDay() && x.from == y.from && x.to == y.to);
     },
     [](Options &o) { o.activeHours.from = o.activeHours.to = QTime(); }},
    {QLatin1String("ActiveDays"), false,
     [](Options &o, const QString &v) { return o.activeHours.readDays(v); },
     [](const QString &) {
         return QStringLiteral("not days as Mon,Tue,Wed; flashing is allowed every day.");
     },
     [](const Options &o) { return o.activeHours.daysText(); },
     Field<&Options::activeHours, &ActiveHours::days>::same,
     Field<&Options::activeHours, &ActiveHours::days>::reset},
    choiceRow<&Options::placement>("Placement", kPlacementChoices),
    {QLatin1String("PhraseFont"), false,
     [](Options &o, const QString &v) {
         // Any text is taken, with no check that such a font exists; an empty family is written as
         // the key alone.
         o.phraseStyle.family = v;
         return true;
     },
     nullptr, [](const Options &o) { return o.phraseStyle.family; },
     Field<&Options::phraseStyle, &PhraseStyle::family>::same,
     Field<&Options::phraseStyle, &PhraseStyle::family>::reset},
    {QLatin1String("PhraseSize"), false,
     [](Options &o, const QString &v) {
         return readWhole(v, kLeastPhrasePoints, kMostPhrasePoints, o.phraseStyle.pointSize);
     },
     [](const QString &) {
         return QStringLiteral("not a whole number of points from %1 to %2; %3 is used.")
             .arg(kLeastPhrasePoints)
             .arg(kMostPhrasePoints)
             .arg(PhraseStyle().pointSize);
     },
     [](const Options &o) { return QString::number(o.phraseStyle.pointSize); },
     Field<&Options::phraseStyle, &PhraseStyle::pointSize>::same,
     Field<&Options::phraseStyle, &PhraseStyle::pointSize>::reset},
    trueFalseRow<&Options::phraseStyle, &PhraseStyle::bold>("PhraseBold", false),
    colourRow<&Options::phraseStyle, &PhraseStyle::fill>("PhraseColour"),
    colourRow<&Options::phraseStyle, &PhraseStyle::outline>("PhraseOutline"),
};

} // namespace

QString Options::fileName()
{
    return QStringLiteral("vantreloptions.txt");
}

QList<OptionRow> Options::rows()
{
    return QList<OptionRow>(std::begin(kRows), std::end(kRows));
}

// The pointer leads into the static table, so it stays good while the program runs and is not the
// caller's to delete.
const OptionRow *Options::row(QStringView key)
{
    const auto it = std::find_if(std::begin(kRows), std::end(kRows), [key](const OptionRow &r) {
        return key.compare(r.key, Qt::CaseInsensitive) == 0;
    });
    return it == std::end(kRows) ? nullptr : it;
}

Options Options::parse(const QStringList &lines)
{
    Options o;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('#'))) {
            if (!line.trimmed().isEmpty())
                o.otherLines.append(line);
            continue;
        }
        // The key ends at the first blank and the rest is the value, blanks included: "#PhraseFont
        // DejaVu Sans" gives "PhraseFont" and "DejaVu Sans". The view's temporary string lasts
        // until row() returns.
        const OptionRow *r = row(QStringView(line.section(QLatin1Char(' '), 0, 0)).mid(1));
        if (!r) {
            o.otherLines.append(line);
            continue;
        }
        const QString value = line.section(QLatin1Char(' '), 1).trimmed();
        if (r->read(o, value))
            continue;
        // An earlier line with the same key may have set the option: after "#PhraseBold True"
        // style repeats the last line counts, so a last line that is refused must leave the
        // default, not the earlier value.
        r->reset(o);
        if (r->notice)
            o.notices << line.trimmed() + QStringLiteral(" — ") + r->notice(value);
    }
    return o;
}

QStringList Options::formatLines() const
{
    // Only what differs from what the program always did, so that a file of the defaults stays as
    // it was.
    const Options plain;
    QStringList lines;
    for (const OptionRow &r : kRows) {
        if (!r.alwaysWritten && r.same(*this, plain))
            continue;
        const QString value = r.write(*this);
        // An empty value leaves no blank behind the key, and parse reads such a line back as an
        // empty value.
        lines << QLatin1Char('#') + r.key + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    }
    // Kept lines hold their order among themselves but move behind the options. Lines set aside
    // with a notice are not among them, so the next save no longer has them as written.
    return lines + otherLines;
}

QString Options::noticeText() const
{
    if (notices.isEmpty())
        return {};
    const QString heading = notices.size() == 1
                                ? QStringLiteral("A line in %1 could not be used as written:").arg(fileName())
                                : QStringLiteral("%1 lines in %2 could not be used as written:")
                                      .arg(notices.size())
                                      .arg(fileName());
    return heading + QStringLiteral("\n\n") + notices.join(QLatin1Char('\n'));
}

Options Options::load(const QString &preferencesFolder)
{
    QStringList lines;
    // An empty folder name is caught first, since QDir would take it as the current directory.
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
    // Here `error` is left as it was: a false result does not always come with a reason.
    if (preferencesFolder.isEmpty())
        return false;
    return TextFile::writeAtomically(filePath(preferencesFolder), TextFile::joinLines(formatLines()), error);
}

// The notices are not compared, so options read from a faulty line equal those that held the
// default from the start.
bool Options::operator==(const Options &o) const
{
    // Beside the rows: the lines kept as they were, and the screen's scale, which no line holds.
    return std::all_of(std::begin(kRows), std::end(kRows),
                       [&](const OptionRow &r) { return r.same(*this, o); }) &&
           otherLines == o.otherLines && phraseStyle.scale == o.phraseStyle.scale;
}

} // namespace vantrel
