/*
 * Gathers the reasons that hold flashing back as bits in one number, and turns them, with the
 * options, into the words the interface shows. The user's pause lives twice, as the User bit and
 * as paused and pausedUntil in the options, so starting or ending it saves the options first and
 * changes the bit after. setReason then sets the end timer again from the options and emits
 * changed. A second timer only asks for the view to be read again while the active hours are
 * limited.
 */
#include "PauseController.h"

#include "core/Options.h"

#include <QLocale>
#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

QDateTime on(const QDateTime &now, const QDate &date, const QTime &time)
{
    QDateTime d = now; // in `now`'s zone, as the hours are read
    d.setDate(date);
    d.setTime(time);
    return d;
}

// Where the active stretch that holds `now` ends: at its end time, or for whole days at the start of
// the first day not chosen.
QDateTime activeEnd(const ActiveHours &hours, const QDateTime &now)
{
    // `now` must lie inside the active hours. With 22:00 to 06:00, 23:00 is not before 06:00, so
    // the stretch ends tomorrow; at 02:00 it ends today.
    if (!hours.allDay()) {
        const QDate day = now.time() < hours.to ? now.date() : now.date().addDays(1);
        return on(now, day, hours.to);
    }
    // Seven days ahead meet each weekday once, and noon stands for the whole day. With Monday to
    // Friday chosen, a Wednesday stops at Saturday 00:00.
    for (int ahead = 1; ahead <= 7; ++ahead) {
        const QDate day = now.date().addDays(ahead);
        if (!hours.activeAt(on(now, day, QTime(12, 0))))
            return on(now, day, QTime(0, 0));
    }
    // No day is left out, so there is no end: the invalid time becomes the view's nextChange.
    return {};
}

QString pausedText(const QDateTime &until, const QDateTime &now)
{
    if (!until.isValid())
        return QStringLiteral("paused");
    const QLocale locale;
    const QString time = locale.toString(until.time(), QLocale::ShortFormat);
    if (until.date() == now.date())
        return QStringLiteral("paused until %1").arg(time);
    return QStringLiteral("paused until %1 %2")
        .arg(locale.toString(until.date(), QStringLiteral("ddd")), time);
}

} // namespace

QString PauseView::title() const
{
    return state.isEmpty() ? QStringLiteral("Vantrel") : QStringLiteral("Vantrel (%1)").arg(state);
}

QString PauseView::action() const
{
    return userPaused ? QStringLiteral("&Resume Flashing") : QStringLiteral("P&ause Flashing");
}

QString PauseView::toolTip() const
{
    if (userPaused)
        return QStringLiteral("Vantrel: flashing %1").arg(state);
    return state.isEmpty() ? QStringLiteral("Vantrel") : QStringLiteral("Vantrel: %1").arg(state);
}

PauseView pauseView(unsigned reasons, const Options &options, const QDateTime &now)
{
    PauseView v;
    // The active hours do not count here: outside them held can be false while state says waiting.
    v.held = reasons != 0;
    v.userPaused = reasons & unsigned(AppControl::Pause::User);
    const ActiveHours &hours = options.activeHours;
    // The user's pause says more than the hours: it lasts past them.
    if (v.userPaused) {
        v.state = pausedText(options.pausedUntil, now);
        v.nextChange = options.pausedUntil;
    } else if (!hours.always()) {
        v.state = hours.waitingText(now);
        v.nextChange = v.state.isEmpty() ? activeEnd(hours, now) : hours.nextStart(now);
    }
    return v;
}

// Both timers stay idle until restore, setReason or watchActiveHours starts them. `options` is
// kept by reference and must outlive this object; `keep` is called unchecked, so it must not be
// empty.
PauseController::PauseController(Options &options, std::function<void()> keep, QObject *parent)
    : QObject(parent), m_options(options), m_keep(std::move(keep))
{
    // Looked at once a minute at most: a clock set forward, or a machine waking from sleep, ends it too.
    m_pauseEnd.setSingleShot(true);
    connect(&m_pauseEnd, &QTimer::timeout, this, &PauseController::checkPauseEnd);
    // Looked at often rather than timed to the start: a clock set or a zone changed, or a machine
    // waking from sleep, shows within the interval.
    m_hoursCheck.setInterval(15'000);
    connect(&m_hoursCheck, &QTimer::timeout, this, &PauseController::viewDue);
}

PauseView PauseController::view(const QDateTime &now) const
{
    return pauseView(m_reasons, m_options, now);
}

FlashVerdict PauseController::verdict(const DesktopState &desktop, const QDateTime &now,
                                      const QList<QRect> &targets) const
{
    // Only the user's bit reaches the gate; whether a window holds the flashes is told by held().
    return mayFlash(desktop, userPaused(), m_options, now, targets);
}

void PauseController::pause(AppControl::Pause reason)
{
    setReason(reason, true);
}

void PauseController::resume(AppControl::Pause reason)
{
    setReason(reason, false);
}

void PauseController::setReason(AppControl::Pause reason, bool on)
{
    // Bits are not counted: two pauses for one reason end with a single resume.
    if (on)
        m_reasons |= unsigned(reason);
    else
        m_reasons &= ~unsigned(reason);
    // Comes before the signal, because it may drop a user's pause whose time is up, and listeners
    // should read the final bits.
    armPauseEnd();
    emit changed();
}

void PauseController::toggleUserPause()
{
    if (userPaused())
        resumeUserPause();
    else
        pauseUntil(QDateTime());
}

void PauseController::pauseUntil(const QDateTime &until)
{
    keepUserPause(true, until);
    pause(AppControl::Pause::User);
}

void PauseController::resumeUserPause()
{
    keepUserPause(false, QDateTime());
    resume(AppControl::Pause::User);
}

void PauseController::restore(const QDateTime &now)
{
    // No signal is emitted here, unlike in setReason.
    if (m_options.pausedAt(now)) {
        m_reasons |= unsigned(AppControl::Pause::User);
        armPauseEnd();
    } else if (m_options.paused) {
        keepUserPause(false, QDateTime());
    }
}

void PauseController::keepUserPause(bool paused, const QDateTime &until)
{
    m_options.paused = paused;
    m_options.pausedUntil = paused ? until : QDateTime();
    m_keep();
}

void PauseController::armPauseEnd()
{
    m_pauseEnd.stop();
    if (!userPaused() || !m_options.pausedUntil.isValid())
        return;
    const qint64 left = QDateTime::currentDateTime().msecsTo(m_options.pausedUntil);
    if (left <= 0) {
        // Cleared directly, since going through resumeUserPause would lead back into this
        // function.
        keepUserPause(false, QDateTime());
        m_reasons &= ~unsigned(AppControl::Pause::User);
    } else {
        // With 150 seconds left the waits are 60, 60 and 30. The cap also keeps the value within
        // an int.
        m_pauseEnd.start(int(std::min<qint64>(left, 60'000)));
    }
}

void PauseController::checkPauseEnd()
{
    if (!userPaused() || !m_options.pausedUntil.isValid())
        return;
    if (QDateTime::currentDateTime() >= m_options.pausedUntil)
        resumeUserPause();
    else
        armPauseEnd();
}

void PauseController::watchActiveHours()
{
    // A running timer is not restarted, so repeated calls cannot keep putting off its next tick.
    if (m_options.activeHours.always())
        m_hoursCheck.stop();
    else if (!m_hoursCheck.isActive())
        m_hoursCheck.start();
    emit viewDue();
}

} // namespace vantrel
