#include "Prompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace vantrel {

namespace {

QMessageBox::Icon toQt(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Caution:
        return QMessageBox::Warning;
    case Prompter::Icon::Stop:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Note:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

int Prompter::ask(const Question &question, QWidget *parent)
{
    std::unique_ptr<QMessageBox> box(MessageBoxPrompter::makeBox(question, parent));
    box->exec();
    if (const QAbstractButton *clicked = box->clickedButton())
        return clicked->property("index").toInt();
    return question.cancelButton >= 0 ? question.cancelButton : question.defaultButton;
}

void Prompter::notice(const QString &text, Icon icon)
{
    auto *box = new QMessageBox(toQt(icon), QStringLiteral("Vantrel"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool Prompter::choosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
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

void openOrTell(Prompter &prompter, const QUrl &url, QWidget *parent)
{
    // The window that asked may be gone by the time the opener has ended.
    const QPointer<QWidget> owner(parent);
    prompter.openUrl(url, [&prompter, url, owner](bool opened) {
        if (opened)
            return;
        const bool mail = url.scheme() == QLatin1String("mailto");
        prompter.message(
            QStringLiteral(
                "Vantrel could not open %1: xdg-open, which hands addresses on, is missing or found no "
                "program for this one. Copy the address into %1 yourself:\n\n%2")
                .arg(mail ? QStringLiteral("your mail program") : QStringLiteral("your web browser"),
                     mail ? url.path() : url.toString()),
            Prompter::Icon::Caution, owner.data());
    });
}

void Prompter::beep()
{
    QApplication::beep();
}

QMessageBox *MessageBoxPrompter::makeBox(const Question &question, QWidget *parent)
{
    auto *box =
        new QMessageBox(toQt(question.icon), question.title, question.text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (!question.explanation.isEmpty()) {
        box->setInformativeText(question.explanation);
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    for (int i = 0; i < question.buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == question.cancelButton    ? QMessageBox::RejectRole
                                             : i == question.defaultButton ? QMessageBox::AcceptRole
                                                                           : QMessageBox::ActionRole;
        QPushButton *b = box->addButton(question.buttons[i], role);
        b->setProperty("index", i);
        if (i == question.defaultButton)
            box->setDefaultButton(b);
        if (i == question.cancelButton)
            box->setEscapeButton(b);
    }
    return box;
}

void MessageBoxPrompter::message(const QString &text, Icon icon, QWidget *parent)
{
    QMessageBox box(toQt(icon), QStringLiteral("Vantrel"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompter::confirm(const QString &text, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vantrel"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace vantrel
