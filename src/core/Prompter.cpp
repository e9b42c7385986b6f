#include "Prompter.h"

#include <QMessageBox>

namespace vantrel {

namespace {

QMessageBox::Icon toQt(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Caution:
        return QMessageBox::Warning;
    case Prompter::Icon::Stop:
        return QMessageBox::Critical;
    case Prompter::Icon::Note:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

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
