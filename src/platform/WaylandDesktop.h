#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace vantrel {

// The Wayland compositor's view of the desktop, on a connection of its own: how long nobody has
// touched anything (ext-idle-notify-v1, or KDE's org_kde_kwin_idle, which older compositors speak),
// and whether the window with the focus is full screen (wlroots' foreign toplevel list: sway,
// Hyprland, labwc, Wayfire, niri). Nothing here where there is no Wayland session.
class WaylandDesktop : public QObject
{
    Q_OBJECT
public:
    explicit WaylandDesktop(QObject *parent = nullptr);
    ~WaylandDesktop() override;

    bool available() const;
    // The protocol that tells idleness, or "" when none does.
    QString idleSource() const;
    bool hasToplevels() const;

    // Idleness is told against a timeout: after `ms` without input, and when input comes again. 0
    // asks for nothing.
    void setIdleTimeout(qint64 ms);
    // Since the last input as far as the timeout tells: at least the timeout once it has passed, 0
    // before; -1 when unknown.
    qint64 idleMs() const;
    // A window that has the focus and is full screen.
    bool fullScreenActive() const;

    // Handles what the compositor has sent, now.
    void catchUp();

private:
    struct W;
    void readEvents();
    std::unique_ptr<W> m_w;
};

} // namespace vantrel
