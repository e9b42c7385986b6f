/*
 * Puts messages, questions and the print dialog on screen with Qt and hands the user's choice
 * back. Most calls block in the box's own event loop until it closes; notice returns at once and
 * leaves its box open. A question's box is built by makeBox, which stores each button's index on
 * the button, and ask reads that index back as its result. openOrTell works with whichever
 * Prompter it is given and falls back to its message when the address cannot be opened.
 */
#include "MessageBoxPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <memory>

namespace vantrel {

namespace {

// Note leaves the switch to reach the shared return, so a value outside the enumeration would also
// show as information.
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

// The result is an index into question.buttons. If no button was clicked, it is cancelButton, or
// defaultButton when cancelButton is negative.
int MessageBoxPrompter::ask(const Question &question, QWidget *parent)
{
    std::unique_ptr<QMessageBox> box(makeBox(question, parent));
    box->exec();
    if (const QAbstractButton *clicked = box->clickedButton())
        return clicked->property("index").toInt();
    return question.cancelButton >= 0 ? question.cancelButton : question.defaultButton;
}

// The box outlives this call, so it is on the heap and deletes itself when closed. It has no
// parent, blocks no window and asks not to take the focus.
void MessageBoxPrompter::notice(const QString &text, Icon icon)
{
    auto *box = new QMessageBox(toQt(icon), QStringLiteral("Vantrel"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool MessageBoxPrompter::choosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void openOrTell(Prompter &prompter, const QUrl &url, QWidget *parent)
{
    // The window that asked may be gone by the time the opener has ended.
    const QPointer<QWidget> owner(parent);
    // The opener may answer after this function has returned: the address is copied, but
    // `prompter` is held by reference and must live until then.
    prompter.openUrl(url, [&prompter, url, owner](bool opened) {
        if (opened)
            return;
        const bool mail = url.scheme() == QLatin1String("mailto");
        // Both arguments go into one arg call, so a percent sequence inside the address is not
        // taken for a placeholder.
        prompter.message(
            QStringLiteral(
                "Vantrel could not open %1: xdg-open, which hands addresses on, is missing or found no "
                "program for this one. Copy the address into %1 yourself:\n\n%2")
                .arg(mail ? QStringLiteral("your mail program") : QStringLiteral("your web browser"),
                     mail ? url.path() : url.toString()),
            Prompter::Icon::Caution, owner.data());
    });
}

void MessageBoxPrompter::beep()
{
    QApplication::beep();
}

// The desktop's style may order buttons by role, so position says nothing about the index; the
// property does. A button that is both cancel and default gets the reject role, yet still answers
// both Enter and Escape.
QMessageBox *MessageBoxPrompter::makeBox(const Question &question, QWidget *parent)
{
    auto *box =
        new QMessageBox(toQt(question.icon), question.title, question.text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (!question.explanation.isEmpty()) {
        box->setInformativeText(question.explanation);
        // Qt creates this label in setInformativeText, so it can only be looked up afterwards.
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

// Cancel is both the default and the escape button, so Enter pressed straight away or Escape gives
// false.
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
