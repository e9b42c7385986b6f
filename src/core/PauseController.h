#pragma once

#include "core/AppControl.h"
#include "core/FlashGate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>

namespace vantrel {

struct Options;

// What the pause shows at one moment: in the control panel's title, its menu item and the tray.
struct PauseView
{
    bool held = false;       // something holds the flashes back: a window that pauses them, or the user
    bool userPaused = false; // Pause Flashing, from the menu, the tray or the pause key
    QString state;           // "paused until 17:00", "waiting until Mon 09:00"; empty while flashing may go
    // When the view changes by itself: the user's pause ends, or the active hours start or end. Invalid
    // when nothing but the user changes it.
    QDateTime nextChange;

    QString title() const;   // the control panel's
    QString action() const;  // the Pause Flashing item's words
    QString toolTip() const; // the tray icon's
};

// The view at `now` for the `reasons` held (AppControl::Pause bits), with the end of the user's pause and
// the active hours as `options` has them.
PauseView pauseView(unsigned reasons, const Options &options, const QDateTime &now);

// Every reason flashing is held back: the windows that pause it while open, the user's pause (kept in
// the options file so that it outlasts a restart, and ended by itself at its time), the active hours,
// and, at each flash, the desktop's. No widget of its own: the menus and the tray show its view.
class PauseController : public QObject
{
    Q_OBJECT
public:
    // `options` holds the user's pause and the active hours; `keep` saves them in the options file.
    PauseController(Options &options, std::function<void()> keep, QObject *parent = nullptr);

    void pause(AppControl::Pause reason);
    void resume(AppControl::Pause reason);

    // Pause Flashing / Resume Flashing. A pause of the user's outlasts the windows that pause flashing
    // while they are open, and a restart of the program.
    void toggleUserPause();
    // The user's pause until `until`, or until resumed when it is invalid.
    void pauseUntil(const QDateTime &until);
    void resumeUserPause();
    // At start: the user's pause of the last run holds, unless its time is up, when it leaves the file.
    // Shown and applied by the caller.
    void restore(const QDateTime &now);
    // The active hours may have changed: the view is looked at again while they are not always.
    void watchActiveHours();

    bool held() const { return m_reasons != 0; }
    bool userPaused() const { return m_reasons & unsigned(AppControl::Pause::User); }
    PauseView view(const QDateTime &now) const;
    // The gate's question, with the user's pause and the options held here.
    FlashVerdict verdict(const DesktopState &desktop, const QDateTime &now,
                         const QList<QRect> &targets) const;

signals:
    // A reason came or went: the flashes may have to stop or go on.
    void changed();
    // Time passed: the view may read otherwise.
    void viewDue();

private:
    void keepUserPause(bool paused, const QDateTime &until);
    void setReason(AppControl::Pause reason, bool on);
    void armPauseEnd();
    void checkPauseEnd();

    Options &m_options;
    std::function<void()> m_keep;
    unsigned m_reasons = 0;
    QTimer m_pauseEnd;   // a timed pause ends by itself
    QTimer m_hoursCheck; // the view follows the active hours
};

} // namespace vantrel
