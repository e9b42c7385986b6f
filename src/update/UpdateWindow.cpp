#include "UpdateWindow.h"

#include "UpdateDocument.h"
#include "core/BuildInfo.h"
#include "ui/FitLayout.h"
#include "ui/MessageBoxPrompter.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace vantrel {

UpdateWindow::UpdateWindow(const QUrl &server, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint),
      m_server(server), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Update"));
    auto *fit = new FitLayout(this, QSize(300, 120));
    fit->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
    m_label = new QLabel(QStringLiteral("Checking for updates..."));
    fit->add(m_label, {20, 19, 266, 20});
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12); // the layout counts points at 72 per inch, where a point is a pixel
    m_label->setFont(arial);
    m_label->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar;
    fit->add(m_progress, {20, 46, 260, 12}, FitLayout::FixedSize);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    fit->add(m_cancel, {208, 80, 72, 20});
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &UpdateWindow::PushButton1_Action);

    m_hp = new QNetworkAccessManager(this);
    m_hp->setProxy(QNetworkProxy::NoProxy);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_refusal = QNetworkReply::TimeoutError;
            m_reply->abort();
        }
    });
}

UpdateWindow::~UpdateWindow()
{
    abandon();
}

void UpdateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        Event_Open();
    }
}

void UpdateWindow::Event_Open()
{
    m_progress->setRange(0, 0);
    QUrl url = m_server;
    url.setPath(QStringLiteral("/Updates/vantrel.xml"));
    m_redirects = 0;
    m_refusal = 0;
    m_visited = {url};
    // A server that sends a byte now and then never trips the transfer timeout: the whole exchange,
    // redirects and all, has a deadline as well.
    m_deadline->start(m_deadlineMs);
    ask(url);
    emit opened();
}

void UpdateWindow::ask(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed here, each as a request of its own, so that one elsewhere (file:, ftp:,
    // ...), a long chain and a loop are each told as what they are.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_deadlineMs);
    m_reply = m_hp->get(request);
    // A broken or hostile server gets no more than this much of our memory.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > UpdateDocument::kMaxReplyBytes && m_reply) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateWindow::finished);
}

void UpdateWindow::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_tooLarge || reply->size() > UpdateDocument::kMaxReplyBytes) {
        hp_Error(QNetworkReply::UnknownContentError);
        return;
    }
    // A whole answer of the server is read as the document, whatever its status. Anything that broke
    // on the way (a reply cut short, a timeout, a refused redirect) is a communication error, whatever
    // status came before it; what we broke off ourselves is told as what it was.
    if (m_refusal) {
        hp_Error(m_refusal);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status >= 300 && status < 400 && !target.isEmpty() && reply->error() == QNetworkReply::NoError) {
        const QUrl to = reply->url().resolved(target);
        if (!isWebAddress(to)) {
            hp_Error(QNetworkReply::InsecureRedirectError);
        } else if (++m_redirects > kMostRedirects || m_visited.contains(to)) {
            hp_Error(QNetworkReply::TooManyRedirectsError);
        } else {
            m_visited.insert(to);
            ask(to);
        }
        return;
    }
    const bool complete = (status >= 200 && status < 300) || (status >= 400 && status < 600);
    if (!complete || !UpdateDocument::isServerAnswer(reply->error()))
        hp_Error(reply->error() == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure : reply->error());
    else
        hp_PageReceived(QString::fromUtf8(reply->readAll()));
}

void UpdateWindow::hp_PageReceived(const QString &body)
{
    if (body.isEmpty()) {
        accept();
        return;
    }
    const QString version = UpdateDocument::returnValue(body, QStringLiteral("CurrentVersion"));
    const QString description = UpdateDocument::returnValue(body, QStringLiteral("Description"));
    const bool free = UpdateDocument::isFree(UpdateDocument::returnValue(body, QStringLiteral("Free")));
    m_progress->hide();
    if (UpdateDocument::isCurrent(version, BuildInfo::MajorVersion, BuildInfo::MinorVersion,
                                  BuildInfo::BugVersion)) {
        m_label->setText(QStringLiteral("This version is current."));
        m_label->repaint();
        m_prompter.message(QStringLiteral("You are using the current version. No update is available."),
                           Prompter::Icon::Note, this);
        accept();
        return;
    }
    askUpgrade(version, description, BuildInfo::DownloadPage(), free);
}

void UpdateWindow::askUpgrade(const QString &newVersion, const QString &description,
                              const QString &downloadAddress, bool free)
{
    Prompter::Question q;
    q.icon = Prompter::Icon::Question;
    q.title = QStringLiteral("New version available!");
    // The version as the About box spells it.
    q.text = UpdateDocument::offerText(newVersion, BuildInfo::LongVersion(), free);
    q.explanation = UpdateDocument::shortened(description);
    q.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Go to Website")};
    q.defaultButton = 0;
    q.cancelButton = 1;
    switch (m_prompter.ask(q, this)) {
    case 0: {
        // The maker's download page, set when the program is built; an empty or odd one is never handed on.
        const QUrl url(downloadAddress);
        if (isWebAddress(url))
            openOrTell(m_prompter, url, this);
        accept();
        break;
    }
    case 2: {
        // The check is over either way: the window does not stay saying it is still checking.
        const QUrl site(BuildInfo::WebSite());
        if (isWebAddress(site))
            openOrTell(m_prompter, site, this);
        accept();
        break;
    }
    default:
        reject();
        break;
    }
}

void UpdateWindow::hp_Error(int code)
{
    m_prompter.beep();
    m_prompter.message(UpdateDocument::communicationError(code), Prompter::Icon::Caution, this);
    accept();
}

void UpdateWindow::abandon()
{
    m_deadline->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateWindow::PushButton1_Action()
{
    reject();
}

void UpdateWindow::reject()
{
    abandon();
    QDialog::reject();
}

} // namespace vantrel
