#include "SelfTest.h"

#include "UpdateWindow.h"
#include "core/BuildInfo.h"
#include "ui/FitLayout.h"

#include <QLabel>
#include <QPushButton>

namespace vantrel {

SelfTest::SelfTest(const QUrl &updateServer, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_server(updateServer), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Self Test"));
    auto *fit = new FitLayout(this, QSize(231, 99));
    fit->setSizeConstraint(QLayout::SetFixedSize);
    setAttribute(Qt::WA_DeleteOnClose);
    // Sizes in pixels: the layout is measured in points at 72 per inch, where a point is a pixel.
    QFont arialBold(QStringLiteral("Arial"));
    arialBold.setPixelSize(12);
    arialBold.setBold(true);
    auto *caption = new QLabel(QStringLiteral("Version:"));
    fit->add(caption, {53, 19, 54, 20});
    caption->setFont(arialBold);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version = new QLabel;
    fit->add(m_version, {115, 18, 82, 20});
    m_version->setText(BuildInfo::LongVersion());
    m_check = new QPushButton(QStringLiteral("&Check for Updates"));
    fit->add(m_check, {45, 51, 140, 21});
    m_check->setFont(arialBold);
    m_check->setDefault(true);
    connect(m_check, &QPushButton::clicked, this, &SelfTest::PushButton1_Action);
}

void SelfTest::PushButton1_Action()
{
    UpdateWindow update(m_server, m_prompter);
    // Hidden rather than closed while its handler runs; it goes once the check is over.
    connect(&update, &UpdateWindow::opened, this, &QWidget::hide);
    update.exec();
    close();
}

} // namespace vantrel
