#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// Which of Qt's platforms the program runs on, and why it cannot run when it cannot. The overlay must
// sit at absolute screen positions above every window, which X11 gives (through XWayland in a Wayland
// session) and Wayland gives only through the layer shell, so X11 is taken wherever an X server
// answers, whatever QT_QPA_PLATFORM says; a platform of another kind asked for by name (tests run
// "offscreen") is left alone.
struct PlatformChoice
{
    QByteArray platform; // for QT_QPA_PLATFORM; empty: leave it as it is
    QString problem;     // why no window can be shown, for the user; empty when one can
};

struct PlatformFacts
{
    QByteArray qtQpaPlatform, display, waylandDisplay;
    bool x11Answers = false;    // an X server answers on `display`
    bool layerShell = false;    // the Wayland compositor offers zwlr_layer_shell_v1
    bool waylandPlugin = false; // Qt's Wayland platform plug-in is installed
};

PlatformChoice choosePlatform(const PlatformFacts &facts);

// The facts of this process's environment; what each costs is asked only when it matters.
PlatformFacts readPlatformFacts();

// How pictures would reach the screen with these facts, in a few words for --status.
QString describeOverlayPath(const PlatformFacts &facts);

// What --status prints: the session, the overlay's path, and the source that answers each question the
// program asks of the desktop before a flash. Needs a QCoreApplication; runs its event loop briefly,
// for the buses' answers.
QString sessionStatus();

// Chooses from the environment and sets QT_QPA_PLATFORM accordingly. Call before the QApplication is
// made; returns the problem, if any, for the user.
QString applyPlatformChoice();

} // namespace vantrel
