/*
 * Decides whether a moment falls inside a daily window on the chosen weekdays, finds the next
 * moment that does, and turns both settings into text and back. activeAt is the base: nextStart
 * and waitingText ask it first, and waitingText words what nextStart finds. The two readers assign
 * only after the whole text has parsed, so a bad setting leaves the old values standing.
 */
#include "ActiveHours.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <array>

namespace vantrel {

namespace {

const std::array<QLatin1String, 7> kDayNames{QLatin1String("Mon"), QLatin1String("Tue"), QLatin1String("Wed"),
                                             QLatin1String("Thu"), QLatin1String("Fri"), QLatin1String("Sat"),
                                             QLatin1String("Sun")};

QTime readTime(const QString &text)
{
    // Checks the shape only; the range is left to QTime. "24:00" matches but makes an invalid
    // time, which readHours refuses.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    return m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
}

} // namespace

bool ActiveHours::activeAt(const QDateTime &when) const
{
    if (always())
        return true;
    const QDate date = when.date();
    const QTime time = when.time();
    if (allDay())
        return dayChosen(date);
    // The start belongs to the window, the end does not: with 09:00-17:30, 17:30 itself is
    // outside.
    if (from < to)
        return dayChosen(date) && time >= from && time < to;
    // Across midnight: the evening of a chosen day, or the morning after one.
    return (dayChosen(date) && time >= from) || (dayChosen(date.addDays(-1)) && time < to);
}

QDateTime ActiveHours::nextStart(const QDateTime &now) const
{
    if (activeAt(now))
        return now;
    if ((days & kEveryDay) == 0)
        return QDateTime();
    const QTime start = allDay() ? QTime(0, 0) : from;
    // Seven days ahead, not six: with only Monday chosen and Monday's window over, the next start
    // is the same weekday a week later.
    for (int ahead = 0; ahead <= 7; ++ahead) {
        const QDate date = now.date().addDays(ahead);
        if (!dayChosen(date))
            continue;
        QDateTime candidate(date, start, now.timeZone());
        // A start the clocks skip that day (summer time begins): the first moment after the gap.
        for (int minutes = 1; !candidate.isValid() && minutes <= 180; ++minutes)
            candidate = QDateTime(date, start.addSecs(60 * minutes), now.timeZone());
        // Today's start may already have passed, so a candidate must lie after now.
        if (candidate.isValid() && candidate > now)
            return candidate;
    }
    return QDateTime();
}

QString ActiveHours::waitingText(const QDateTime &now) const
{
    if (activeAt(now))
        return {};
    const QDateTime next = nextStart(now);
    if (!next.isValid())
        return QStringLiteral("waiting");
    const QString time = next.time().toString(QStringLiteral("HH:mm"));
    if (next.date() == now.date())
        return QStringLiteral("waiting until %1").arg(time);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, the names from 0.
    return QStringLiteral("waiting until %1 %2").arg(kDayNames[next.date().dayOfWeek() - 1], time);
}

bool ActiveHours::readHours(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    const QTime a = readTime(parts[0]), b = readTime(parts[1]);
    if (!a.isValid() || !b.isValid())
        return false;
    from = a;
    to = b;
    return true;
}

bool ActiveHours::readDays(const QString &text)
{
    int chosen = 0;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        int found = -1;
        for (int i = 0; i < 7; ++i)
            if (name.compare(kDayNames[i], Qt::CaseInsensitive) == 0)
                found = i;
        // An empty part matches no name either, so "" and "Mon," both fail.
        if (found < 0)
            return false;
        // Setting a bit twice does no harm: "Mon,Wed,mon" gives 1 | 4 = 5.
        chosen |= 1 << found;
    }
    days = chosen;
    return true;
}

QString ActiveHours::hoursText() const
{
    // Equal times read back as the whole day, so unset times survive being written and read again.
    if (allDay())
        return QStringLiteral("00:00-00:00");
    return from.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + to.toString(QStringLiteral("HH:mm"));
}

QString ActiveHours::daysText() const
{
    QStringList names;
    for (int i = 0; i < 7; ++i)
        if (days & (1 << i))
            names << kDayNames[i];
    return names.join(QLatin1Char(','));
}

bool ActiveHours::operator==(const ActiveHours &o) const
{
    // Whole days are equal whatever times they hold: 08:00-08:00 matches unset times.
    const bool sameHours = allDay() ? o.allDay() : (!o.allDay() && from == o.from && to == o.to);
    return sameHours && days == o.days;
}

} // namespace vantrel
