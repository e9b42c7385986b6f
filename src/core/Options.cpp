#include "Options.h"

#include "KeyNames.h"
#include "Settings.h"
#include "TextFile.h"

#include <QDir>
#include <algorithm>

namespace vantrel {

namespace {

constexpr int kMostIdleMinutes = 24 * 60;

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
            if (!line.trimmed().isEmpty())
                o.otherLines.append(line);
            continue;
        }
        const QString key = line.section(QLatin1Char(' '), 0, 0).mid(1).toLower();
        const QString value = line.section(QLatin1Char(' '), 1).trimmed();
        if (key == QLatin1String("pauseonfullscreen"))
            o.pauseOnFullScreen = readTrue(value);
        else if (key == QLatin1String("idleminutes"))
            o.idleMinutes = std::clamp(Settings::asNumber(value), 0, kMostIdleMinutes);
        else if (key == QLatin1String("pausekey")) {
            const QString problem = pauseKeyProblem(value);
            o.pauseKey = problem.isEmpty() ? value : QString();
            if (!problem.isEmpty())
                o.setAside(line, problem + QStringLiteral(" No pause key is set."));
        } else if (key == QLatin1String("paused"))
            o.readPause(value);
        else if (key == QLatin1String("flashcontent"))
            o.readChoiceLine(line, value, o.content);
        else if (key == QLatin1String("monitors"))
            o.readChoiceLine(line, value, o.monitors);
        else if (key == QLatin1String("placement"))
            o.readChoiceLine(line, value, o.placement);
        else if (key == QLatin1String("periodvariation")) {
            bool ok = false;
            const int percent = value.toInt(&ok);
            const bool valid = ok && percent >= 0 && percent <= kMostPeriodVariation;
            o.periodVariation = valid ? percent : 0;
            if (!valid)
                o.setAside(line, QStringLiteral("not a whole number from 0 to %1; 0 is used: the period is "
                                                "not varied.")
                                     .arg(kMostPeriodVariation));
        } else if (key == QLatin1String("activehours")) {
            if (!o.activeHours.readHours(value)) {
                o.activeHours.from = o.activeHours.to = QTime();
                o.setAside(line,
                           QStringLiteral("not two times as 09:00-17:30; flashing is allowed all day."));
            }
        } else if (key == QLatin1String("activedays")) {
            if (!o.activeHours.readDays(value)) {
                o.activeHours.days = ActiveHours::kEveryDay;
                o.setAside(line, QStringLiteral("not days as Mon,Tue,Wed; flashing is allowed every day."));
            }
        } else if (key == QLatin1String("phrasefont"))
            o.phraseStyle.family = value;
        else if (key == QLatin1String("phrasesize")) {
            bool ok = false;
            const int size = value.toInt(&ok);
            const bool valid = ok && size >= kLeastPhrasePoints && size <= kMostPhrasePoints;
            o.phraseStyle.pointSize = valid ? size : PhraseStyle().pointSize;
            if (!valid)
                o.setAside(line, QStringLiteral("not a whole number of points from %1 to %2; %3 is used.")
                                     .arg(kLeastPhrasePoints)
                                     .arg(kMostPhrasePoints)
                                     .arg(PhraseStyle().pointSize));
        } else if (key == QLatin1String("phrasebold"))
            o.phraseStyle.bold = readTrue(value);
        else if (key == QLatin1String("phrasecolour"))
            o.readColour(line, value, o.phraseStyle.fill, PhraseStyle().fill);
        else if (key == QLatin1String("phraseoutline"))
            o.readColour(line, value, o.phraseStyle.outline, PhraseStyle().outline);
        else
            o.otherLines.append(line);
    }
    return o;
}

QStringList Options::formatLines() const
{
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
    const PhraseStyle plain;
    if (!phraseStyle.family.isEmpty())
        lines << QStringLiteral("#PhraseFont ") + phraseStyle.family;
    if (phraseStyle.pointSize != plain.pointSize)
        lines << QStringLiteral("#PhraseSize %1").arg(phraseStyle.pointSize);
    if (phraseStyle.bold != plain.bold)
        lines << QStringLiteral("#PhraseBold %1").arg(phraseStyle.bold ? "True" : "False");
    if (phraseStyle.fill != plain.fill)
        lines << QStringLiteral("#PhraseColour ") + phraseStyle.fill.name();
    if (phraseStyle.outline != plain.outline)
        lines << QStringLiteral("#PhraseOutline ") + phraseStyle.outline.name();
    return lines + otherLines;
}

void Options::setAside(const QString &line, const QString &why)
{
    notices << line.trimmed() + QStringLiteral(" — ") + why;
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

template <typename E> void Options::readChoiceLine(const QString &line, const QString &value, E &out)
{
    if (readChoice(value, out))
        return;
    out = E();
    setAside(line, QStringLiteral("not one of %1; %2 is used.")
                       .arg(choiceNames(E()).join(QStringLiteral(", ")), choiceName(E())));
}

void Options::readColour(const QString &line, const QString &value, QColor &out, const QColor &fallback)
{
    // Only "#rrggbb": a colour name would read differently with another version of the toolkit.
    const QColor colour = QColor::fromString(value);
    const bool valid = value.size() == 7 && value.startsWith(QLatin1Char('#')) && colour.isValid();
    out = valid ? colour : fallback;
    if (!valid)
        setAside(line, QStringLiteral("not a colour as #ffffff; %1 is used.").arg(fallback.name()));
}

// "True" until resumed, a time (ISO 8601) until then, anything else not paused.
void Options::readPause(const QString &value)
{
    paused = false;
    pausedUntil = QDateTime();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        paused = true;
        return;
    }
    const QDateTime until = QDateTime::fromString(value, Qt::ISODate);
    if (until.isValid()) {
        paused = true;
        pausedUntil = until;
    }
}

Options Options::load(const QString &preferencesFolder)
{
    QStringList lines;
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
    if (preferencesFolder.isEmpty())
        return false;
    return TextFile::writeAtomically(filePath(preferencesFolder), TextFile::joinLines(formatLines()), error);
}

bool Options::operator==(const Options &o) const
{
    return pauseOnFullScreen == o.pauseOnFullScreen && idleMinutes == o.idleMinutes &&
           pauseKey == o.pauseKey && paused == o.paused && pausedUntil == o.pausedUntil &&
           content == o.content && monitors == o.monitors && periodVariation == o.periodVariation &&
           activeHours == o.activeHours && placement == o.placement && phraseStyle == o.phraseStyle &&
           otherLines == o.otherLines;
}

} // namespace vantrel
