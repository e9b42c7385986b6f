#include "Options.h"

#include "KeyNames.h"
#include "Settings.h"
#include "TextFile.h"

#include <QDir>
#include <algorithm>

namespace vantrel {

namespace {

constexpr int kMostIdleMinutes = 24 * 60;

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
            o.pauseOnFullScreen = value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
        else if (key == QLatin1String("idleminutes"))
            o.idleMinutes = std::clamp(Settings::asNumber(value), 0, kMostIdleMinutes);
        else if (key == QLatin1String("pausekey")) {
            const QString problem = pauseKeyProblem(value);
            o.pauseKey = problem.isEmpty() ? value : QString();
            if (!problem.isEmpty())
                o.notices << QStringLiteral("The pause key in %1 is not used. %2").arg(fileName(), problem);
        } else if (key == QLatin1String("paused"))
            o.readPause(value);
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
    return lines + otherLines;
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
           otherLines == o.otherLines;
}

} // namespace vantrel
