/*
 * Picks the Qt platform from the environment and explains the pick to the user. The work is split
 * in three: readPlatformFacts() questions the environment and the display servers,
 * choosePlatform() judges those facts without touching anything outside, and applyPlatformChoice()
 * joins the two and sets the variable Qt reads when its application object is made. The status
 * report goes through the same judgement, so a change to the rules there shows in both.
 */
#include "Platform.h"

#include "desktop/DesktopWatch.h"
#include "platform/WaylandGlobals.h"
#include "platform/X11.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <xcb/xcb.h>

namespace vantrel {

PlatformChoice choosePlatform(const PlatformFacts &facts)
{
    const QByteArray &asked = facts.qtQpaPlatform;
    // Only the beginning is compared, so "wayland-egl" is judged below like "wayland". For
    // "offscreen" both fields come back empty: nothing to set and nothing wrong.
    if (!asked.isEmpty() && !asked.startsWith("xcb") && !asked.startsWith("wayland"))
        return {};
    if (!facts.display.isEmpty() && facts.x11Answers)
        return {"xcb", {}};
    // Reached only when no X server answers, either because DISPLAY is empty or because the
    // connection failed.
    if (!facts.waylandDisplay.isEmpty()) {
        if (facts.layerShell && facts.waylandPlugin)
            return {"wayland", {}};
        if (facts.layerShell)
            return {{},
                    QStringLiteral("Vantrel needs Qt's Wayland platform plug-in in a Wayland session without "
                                   "XWayland (on Debian: the package qt6-wayland).")};
        // With DISPLAY set but dead, this is passed over and the message about the X11 display is
        // given instead, as that names what failed.
        if (facts.display.isEmpty())
            return {{},
                    QStringLiteral("Vantrel cannot show pictures in this Wayland session: it needs XWayland "
                                   "(DISPLAY), or a compositor that offers the layer shell "
                                   "(zwlr_layer_shell_v1), and this session has neither.")};
    }
    if (!facts.display.isEmpty())
        return {{},
                QStringLiteral("Vantrel cannot open the X11 display %1.")
                    .arg(QString::fromLocal8Bit(facts.display))};
    return {{},
            QStringLiteral(
                "Vantrel needs a display: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set.")};
}

PlatformFacts readPlatformFacts()
{
    PlatformFacts f;
    f.qtQpaPlatform = qgetenv("QT_QPA_PLATFORM");
    f.display = qgetenv("DISPLAY");
    f.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    if (!f.display.isEmpty()) {
        // Asked before Qt starts, which would abort instead of saying so.
        xcb_connection_t *c = xcb_connect(f.display.constData(), nullptr);
        f.x11Answers = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
    }
    // choosePlatform() does not look at the Wayland facts once X answers, so they are not gathered
    // then. A false `layerShell` may therefore mean "not asked" rather than "not offered".
    if (!f.waylandDisplay.isEmpty() && !f.x11Answers) {
        f.layerShell = waylandGlobals().contains(QStringLiteral("zwlr_layer_shell_v1"));
        const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        f.waylandPlugin = !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
    }
    return f;
}

QString describeOverlayPath(const PlatformFacts &facts)
{
    const PlatformChoice choice = choosePlatform(facts);
    if (!choice.problem.isEmpty())
        return QStringLiteral("none: ") + choice.problem;
    if (choice.platform == "wayland")
        return QStringLiteral("Wayland: a surface of the layer shell's overlay layer (zwlr_layer_shell_v1), "
                              "shown only while a picture is");
    // The platform is empty here, since a problem and "wayland" were dealt with above: another
    // kind was asked for by name. Past this point X answered when the facts were read, so a
    // connection is opened again.
    if (choice.platform != "xcb")
        return QStringLiteral("Qt's platform %1, as QT_QPA_PLATFORM asks")
            .arg(QString::fromLocal8Bit(facts.qtQpaPlatform));
    xcb_connection_t *c = xcb_connect(facts.display.constData(), nullptr);
    QString path;
    if (X11::isXWayland(c)) {
        path =
            QStringLiteral("X11 through XWayland: a translucent window the picture's size, mapped only while "
                           "it shows");
    } else {
        // A compositing manager owns this selection for screen 0. No reply counts as no
        // compositor. The reply is allocated by xcb and is ours to free.
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, X11::atom(c, QByteArrayLiteral("_NET_WM_CM_S0"))), nullptr);
        const bool compositor = owner && owner->owner != XCB_NONE;
        free(owner);
        path = compositor
                   ? QStringLiteral("X11 with a compositor: one translucent window over the desktop, mapped "
                                    "while flashes may come")
                   : QStringLiteral("X11 without a compositor: the picture composed over the screen below, "
                                    "in an opaque window mapped only while it shows");
    }
    xcb_disconnect(c);
    return path;
}

QString sessionStatus()
{
    const PlatformFacts facts = readPlatformFacts();
    // A variable that is set but empty is shown as not set, the same way choosePlatform() treats
    // it.
    const auto value = [](const char *name) {
        const QString v = qEnvironmentVariable(name);
        return QStringLiteral("%1=%2").arg(QLatin1String(name),
                                           v.isEmpty() ? QStringLiteral("(not set)") : v);
    };
    DesktopWatch watch;
    // The buses answer the watcher's first questions within moments.
    QElapsedTimer clock;
    clock.start();
    // The full half second is spent even if all answers come early; the sources are read only
    // afterwards, so an answer arriving later is not in the report.
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const DesktopWatch::Sources sources = watch.sources();
    // All values go into one arg() call, which replaces in a single pass. In chained calls, a "%4"
    // inside an environment value would be taken for a placeholder.
    return QStringLiteral("Session:      %1, %2, %3\n"
                          "Overlay:      %4\n"
                          "Lock:         %5\n"
                          "Screen saver: %6\n"
                          "Idle:         %7\n"
                          "Full screen:  %8\n"
                          "Kept awake:   %9\n")
        .arg(value("XDG_SESSION_TYPE"), value("WAYLAND_DISPLAY"), value("DISPLAY"),
             describeOverlayPath(facts), sources.lock, sources.screenSaver, sources.idle, sources.fullScreen,
             sources.keptAwake);
}

QString applyPlatformChoice()
{
    const PlatformChoice choice = choosePlatform(readPlatformFacts());
    // An empty platform leaves the variable untouched, both for a platform asked for by name and
    // when there is a problem; only the returned text tells the two apart.
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    return choice.problem;
}

} // namespace vantrel
