#include "Options.h"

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
        else if (key == QLatin1String("pausekey"))
            o.pauseKey = value;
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
    };
    return lines + otherLines;
}

Options Options::load(const QString &preferencesFolder)
{
    QStringList lines;
    if (preferencesFolder.isEmpty() || TextFile::readLines(QDir(preferencesFolder).filePath(fileName()),
                                                           lines) != TextFile::ReadResult::Read)
        return Options();
    return parse(lines);
}

bool Options::save(const QString &preferencesFolder) const
{
    if (preferencesFolder.isEmpty())
        return false;
    return TextFile::writeAtomically(QDir(preferencesFolder).filePath(fileName()),
                                     TextFile::joinLines(formatLines()));
}

bool Options::operator==(const Options &o) const
{
    return pauseOnFullScreen == o.pauseOnFullScreen && idleMinutes == o.idleMinutes &&
           pauseKey == o.pauseKey && otherLines == o.otherLines;
}

} // namespace vantrel
