#pragma once

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vantrel {

class Prompter;

// The "Update" window: asks the maker's server for the update document and says what it found.
class UpdateWindow : public QDialog
{
    Q_OBJECT
public:
    // `server` is the scheme, host and port the document is asked of, such as http://www.example.com.
    UpdateWindow(const QUrl &server, Prompter &prompter, QWidget *parent = nullptr);
    ~UpdateWindow() override;

    QLabel *StaticText1() const { return m_label; }
    QProgressBar *ProgressBar1() const { return m_progress; }
    QPushButton *PushButton1() const { return m_cancel; }

    // Cancel: the request is abandoned, and a reply that comes later is not acted upon.
    void PushButton1_Action();

    // How long the whole exchange may take before it counts as a communication error (30 s), and how
    // many http(s) redirects are followed (5).
    static constexpr int kDeadlineMs = 30000;
    static constexpr int kMostRedirects = 5;
    void setDeadline(int ms) { m_deadlineMs = ms; }

signals:
    // The window has opened and sent its request.
    void opened();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void Event_Open();
    void ask(const QUrl &url);
    void finished();
    void hp_PageReceived(const QString &body);
    void hp_Error(int code);
    void askUpgrade(const QString &newVersion, const QString &description, const QString &downloadAddress,
                    bool free);
    void abandon();

    QUrl m_server;
    Prompter &m_prompter;
    QNetworkAccessManager *m_hp = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_started = false;
    bool m_tooLarge = false;
    int m_refusal = 0; // why the exchange was broken off here: a redirect not followed, the deadline
    int m_deadlineMs = kDeadlineMs;
    QTimer *m_deadline = nullptr;
    int m_redirects = 0;
    QSet<QUrl> m_visited; // a redirect back to one of these is a loop
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace vantrel
