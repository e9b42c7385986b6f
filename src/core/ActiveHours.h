#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace vantrel {

// The times of day and the weekdays flashing is allowed: "HH:MM-HH:MM" and "Mon,Tue,…". A window
// whose end comes before its start runs across midnight and belongs to the day it starts on. Times
// are read on the wall clock of the moment asked about, so a change of time zone or summer time is
// followed as the clock shows it.
struct ActiveHours
{
    // Both invalid: the whole day. Equal: the whole day too.
    QTime from, to;
    // Bit 0 Monday … bit 6 Sunday.
    int days = kEveryDay;

    static constexpr int kEveryDay = 0x7f;

    bool always() const { return allDay() && days == kEveryDay; }
    bool allDay() const { return !from.isValid() || !to.isValid() || from == to; }
    bool activeAt(const QDateTime &when) const;
    // The first moment from `now` on when flashing may begin, in `now`'s zone: `now` itself when
    // active; invalid when no day is chosen. A start the clocks show twice is the first of the two;
    // one they skip is where they land, when the window is still open there.
    QDateTime nextStart(const QDateTime &now) const;
    // What the control panel's title says outside the hours: "waiting until 09:00", with the weekday
    // ("waiting until Mon 09:00") when that is not today; empty when active.
    QString waitingText(const QDateTime &now) const;

    // "09:00-17:30", two digits each; false (and nothing set) unless both times read.
    bool readHours(const QString &text);
    // "Mon,Tue,Sat" in any case, with spaces allowed; false (and nothing set) on an unknown name or
    // none at all.
    bool readDays(const QString &text);
    QString hoursText() const;
    QString daysText() const;

    bool operator==(const ActiveHours &o) const;
    bool operator!=(const ActiveHours &o) const { return !(*this == o); }

private:
    bool dayChosen(const QDate &date) const { return days & (1 << (date.dayOfWeek() - 1)); }
};

} // namespace vantrel
