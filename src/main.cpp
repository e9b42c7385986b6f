#include "app/App.h"
#include "app/QuitSignals.h"
#include "core/Platform.h"
#include "core/Prompter.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    vantrel::preferX11OnWayland();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // The control panel's closing quits, through the quit sequence; no other window's does.
    QApplication::setQuitOnLastWindowClosed(false);

    vantrel::MessageBoxPrompter prompter;
    vantrel::App app(vantrel::Paths::standard(), prompter);
    vantrel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &vantrel::QuitSignals::quitRequested, &app,
                     &vantrel::App::runQuitSequence);

    QTimer::singleShot(0, &app, &vantrel::App::Event_Open);
    return application.exec();
}
