#include "Prompter.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace vantrel {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void Prompter::openUrl(const QUrl &url, std::function<void(bool opened)> done)
{
    // Qt's own opener counts an address as opened once xdg-open has started, even when xdg-open then
    // finds nothing to open it with: only its exit status tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // Not a child of anything: ending the program must not end the browser xdg-open may be waiting on.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto tell = [pending](bool opened) {
        if (!*pending)
            return;
        const std::function<void(bool)> told = std::move(*pending);
        *pending = nullptr;
        told(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         tell(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, tell](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             process->deleteLater();
                             tell(false);
                         }
                     });
    // Where xdg-open knows no desktop it runs the browser itself and ends only with it, hours later
    // perhaps, and not always with 0: one still running after a moment has handed the address on. It
    // finds nothing to open it with at once.
    QTimer::singleShot(openerVerdictMs, process, [tell] { tell(true); });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace vantrel
