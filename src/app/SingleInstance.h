#pragma once

#include <QList>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;

namespace vantrel {

// One running copy per user and display. The first start holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later start finds the lock taken, asks the first
// through the socket to bring its control panel forward, and ends. A lock left by a killed program
// is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; `key` tells displays apart.
    SingleInstance(const QString &folder, const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder (XDG_RUNTIME_DIR, when it is a folder only this user can use), else
    // "vantrel" in the user's cache folder, made private; "" when neither can be had.
    static QString standardFolder();
    static QString displayKey(const QByteArray &display);

    // True when this is the first copy: it now holds the lock and answers later starts. Also true when
    // no lock can be made at all (the folder is read-only or missing), so the program still starts.
    bool claim();
    // For a later copy: asks the first to show itself, again and again while it does not answer;
    // true once it answered, within `waitMs`.
    bool askFirstToShow(int waitMs = 5000);

    QString lockPath() const { return m_base + QStringLiteral(".lock"); }
    QString socketPath() const { return m_base + QStringLiteral(".socket"); }

signals:
    void showRequested();

private:
    void answer();

    QString m_base;
    QLockFile m_lock;
    // Before the server: its end closes the connections still open, whose handlers take them off it.
    QList<QPointer<QLocalSocket>> m_waiting; // same-user connections not answered yet, oldest first
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vantrel
