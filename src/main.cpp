#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Platform.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "desktop/DesktopWatch.h"
#include "ui/AppIcon.h"
#include "ui/MessageBoxPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

using namespace vantrel;

namespace {

int runWithoutWindows(int argc, char *argv[], CommandLine::Action action)
{
    QCoreApplication application(argc, argv);
    if (action == CommandLine::Action::PicturesFolder) {
        std::printf("%s\n", qPrintable(Paths::standard().picturesFolder()));
        return 0;
    }
    bool ok = false;
    const QString said = addSamplePictures(findSamplesFolder(), Paths::standard().picturesFolder(), ok);
    std::fprintf(ok ? stdout : stderr, "%s\n", qPrintable(said));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before Qt or anything of ours reaches the session bus, and with the session's own runtime folder.
    DesktopWatch::noBusAutolaunch();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.action) {
    case CommandLine::Action::Error:
        std::fprintf(stderr, "vantrel: %s\n\n%s", qPrintable(command.error),
                     qPrintable(CommandLine::helpText()));
        return 2;
    case CommandLine::Action::Help:
        std::printf("%s", qPrintable(CommandLine::helpText()));
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s", qPrintable(CommandLine::versionText()));
        return 0;
    case CommandLine::Action::PicturesFolder:
    case CommandLine::Action::AddSamples:
        return runWithoutWindows(argc, argv, command.action);
    case CommandLine::Action::Status: {
        QCoreApplication application(argc, argv);
        std::printf("%s", qPrintable(sessionStatus()));
        return 0;
    }
    case CommandLine::Action::Run:
        break;
    }

    // A relative XDG_CONFIG_HOME counts as unset (the XDG rule), for Qt's own lookups too.
    if (!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") &&
        !QDir::isAbsolutePath(qEnvironmentVariable("XDG_CONFIG_HOME")))
        qunsetenv("XDG_CONFIG_HOME");
    // The lock's folder, found before Qt starts: where the session gives no runtime folder of ours, the
    // private one found instead is given to Qt as well, which would otherwise warn and fall back to
    // a name in /tmp. The session's own folder is left as it is (Qt would change its mode), and a
    // Wayland socket in it is still found by its full name.
    const QString runtime = SingleInstance::standardFolder();
    const QString sessionRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (sessionRuntime != runtime) {
        const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (!wayland.isEmpty() && !QDir::isAbsolutePath(wayland) && QDir::isAbsolutePath(sessionRuntime))
            qputenv("WAYLAND_DISPLAY", QFile::encodeName(QDir(sessionRuntime).filePath(wayland)));
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    if (const QString problem = applyPlatformChoice(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    QApplication::setWindowIcon(appIcon());
    // The control panel's closing quits, through the quit sequence; no other window's does.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the first forward and ends before it touches any file.
    SingleInstance instance(runtime, SingleInstance::displayKey(qgetenv("DISPLAY")));
    if (!instance.claim()) {
        if (instance.askFirstToShow())
            return 0;
        std::fprintf(stderr, "Vantrel is already running on this display but does not answer.\n");
        return 1;
    }

    MessageBoxPrompter prompter;
    App app(Paths::standard(), prompter);
    QObject::connect(&instance, &SingleInstance::showRequested, &app, &App::showControlPanel);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &App::runQuitSequence);

    QTimer::singleShot(0, &app, &App::Event_Open);
    const int status = application.exec();
    return status != 0 ? status : app.exitStatus();
}
