#include "AboutBox.h"

#include "core/BuildInfo.h"
#include "ui/FitLayout.h"
#include "ui/MessageBoxPrompter.h"
#include "ui/Widgets.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The design's font, at which the box is as drawn; a larger one grows it all.
constexpr double kDesignPoints = 9;

// The layout counts points at 72 per inch, where a point is a pixel: sizes are pixel sizes here, grown
// with the box.
QFont styled(const QString &family, int points, bool bold, double grown)
{
    QFont f(family);
    f.setPixelSize(int(std::lround(points * grown)));
    f.setBold(bold);
    return f;
}

} // namespace

AboutBox::AboutBox(Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("About..."));
    auto *fit = new FitLayout(this, QSize(346, 258));
    fit->setSizeConstraint(QLayout::SetFixedSize);
    fit->setGrowsWithFont(kDesignPoints);
    const double grown = std::max(1.0, QFontInfo(font()).pointSizeF() / kDesignPoints);
    setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(this);
    // Enter closes it as it closes a message, whichever button has the focus: neither is the default.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &QWidget::close);
    }
    QFont boldSystem = this->font();
    boldSystem.setBold(true);

    m_email = new QPushButton(QStringLiteral("&Email Author"));
    fit->add(m_email, {110, 180, 120, 21}, FitLayout::Centred);
    m_email->setFont(boldSystem);
    m_site = new QPushButton(QStringLiteral("&Visit Web Site"));
    fit->add(m_site, {110, 217, 120, 21}, FitLayout::Centred);
    m_site->setFont(boldSystem);
    for (QPushButton *b : {m_email, m_site})
        b->setAutoDefault(false);

    m_credits = new QLabel(QStringLiteral("Developed by\n") + BuildInfo::Developer() +
                           QStringLiteral("\n\nSr. Beta Tester\n") + BuildInfo::BetaTester());
    // The window's width, centred as the design's narrower box was: a name is never broken, and the
    // lines break only between names; a name wider still widens the window.
    fit->add(m_credits, {20, 88, 306, 87});
    m_credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_credits->setTextFormat(Qt::PlainText);
    m_name = new QLabel(QStringLiteral("Vantrel"));
    fit->add(m_name, {20, 20, 306, 45});
    m_name->setFont(styled(QStringLiteral("Arial"), 30, true, grown));
    m_name->setAlignment(Qt::AlignCenter);
    auto *caption = new QLabel(QStringLiteral("Version:"));
    fit->add(caption, {119, 63, 56, 20});
    caption->setFont(styled(QStringLiteral("Arial"), 12, true, grown));
    m_version = new QLabel(BuildInfo::LongVersion());
    fit->add(m_version, {172, 63, 56, 20});
    m_version->setFont(styled(QStringLiteral("Arial"), 12, true, grown));
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(m_email, &QPushButton::clicked, this, &AboutBox::PushButton1_Action);
    connect(m_site, &QPushButton::clicked, this, &AboutBox::PushButton2_Action);
}

void AboutBox::PushButton1_Action()
{
    QUrl mail;
    // The address goes in as the path, giving mailto: and the address with no host part.
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(BuildInfo::AuthorEmail());
    openOrTell(m_prompter, mail, this);
}

void AboutBox::PushButton2_Action()
{
    const QUrl site(BuildInfo::WebSite());
    // An address that fails this test opens nothing.
    if (isWebAddress(site))
        openOrTell(m_prompter, site, this);
}

} // namespace vantrel
