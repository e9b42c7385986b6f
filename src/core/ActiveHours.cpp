#include "ActiveHours.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <array>

namespace vantrel {

namespace {

const std::array<QLatin1String, 7> kDayNames{QLatin1String("Mon"), QLatin1String("Tue"), QLatin1String("Wed"),
                                             QLatin1String("Thu"), QLatin1String("Fri"), QLatin1String("Sat"),
                                             QLatin1String("Sun")};

// Hours and minutes only, as the file is written: a time with seconds would be cut to the minute at the next
// save.
QTime readTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    return m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt()) : QTime();
}

// The moments at which the clocks of `zone` show `time` on `date`, earliest first: two where they go
// back over it, none where they skip it. Skipped, the one moment is where the clocks land after the
// gap.
QList<QDateTime> momentsShowing(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    // The wall clock's reading taken as UTC; a moment shows it when its offset then is the one that
    // turns it into that reading.
    const QDateTime reading(date, time, QTimeZone::utc());
    const QTimeZone::OffsetDataList changes = zone.transitions(reading.addDays(-2), reading.addDays(2));
    QList<int> offsets{zone.offsetFromUtc(reading.addDays(-2))};
    for (const QTimeZone::OffsetData &change : changes)
        offsets << change.offsetFromUtc;
    QList<QDateTime> moments;
    for (const int offset : offsets) {
        const QDateTime moment = reading.addSecs(-offset);
        if (zone.offsetFromUtc(moment) == offset && !moments.contains(moment))
            moments << moment;
    }
    if (moments.isEmpty())
        for (const QTimeZone::OffsetData &change : changes) {
            const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
            if (change.atUtc.addSecs(before) <= reading &&
                reading < change.atUtc.addSecs(change.offsetFromUtc))
                moments << change.atUtc;
        }
    std::sort(moments.begin(), moments.end());
    for (QDateTime &moment : moments)
        moment = moment.toTimeZone(zone);
    return moments;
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
    const QTimeZone zone = now.timeZone();
    const QTime start = allDay() ? QTime(0, 0) : from;
    // The start of each chosen day, the first time the clocks show it, or where they land when they
    // skip it; a window the clocks skip altogether has no start that day. From yesterday, as clocks
    // going back over midnight show yesterday's date again, and for two weeks, as that weekday's
    // window may be skipped this week.
    QDateTime best;
    int bestAhead = 0;
    for (int ahead = -1; ahead <= 14 && (!best.isValid() || ahead <= bestAhead + 1); ++ahead) {
        const QDate date = now.date().addDays(ahead);
        if (!dayChosen(date))
            continue;
        for (const QDateTime &moment : momentsShowing(date, start, zone))
            if (moment > now && activeAt(moment) && (!best.isValid() || moment < best)) {
                best = moment;
                bestAhead = ahead;
            }
    }
    return best;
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
