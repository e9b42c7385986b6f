#pragma once

#include "core/FlashGate.h"

#include <QKeySequence>
#include <QObject>
#include <QVariantMap>
#include <memory>

class QSocketNotifier;

namespace vantrel {

// Watches what the desktop does that decides whether a picture may be flashed: a locked session or an
// active screen saver (the freedesktop and GNOME screen savers on the session bus, logind's LockedHint
// on the system bus, and, for lockers that speak to neither, the X server's screen saver and a window
// of another program covering the screen above every window), a full-screen program with the focus,
// and how long no key or mouse was touched. It also holds the global pause key.
//
// The X server is watched on a connection of its own, so that the events it needs never reach Qt.
class DesktopWatch : public QObject
{
    Q_OBJECT
public:
    explicit DesktopWatch(QObject *parent = nullptr);
    ~DesktopWatch() override;

    // Asks the X server now; the buses' part is their last word. A few round trips to the X server.
    DesktopState current();

    // Grabs `key` on the whole screen, replacing the last one; an empty sequence grabs nothing. False
    // when the key cannot be grabbed (another program holds it, or no key makes it).
    bool setPauseKey(const QKeySequence &key);

signals:
    // A lock or a screen saver has come: a picture on the screen must go at once.
    void lockStarted();
    void pauseKeyPressed();

private slots:
    void freedesktopActiveChanged(bool active);
    void gnomeActiveChanged(bool active);
    void loginPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                const QStringList &invalidated);

private:
    struct X;
    void watchBuses();
    void watchLogin(const QString &sessionPath);
    void setLocked(bool locked);
    void readX();

    std::unique_ptr<X> m_x;
    bool m_freedesktopActive = false;
    bool m_gnomeActive = false;
    bool m_loginLocked = false;
};

} // namespace vantrel
