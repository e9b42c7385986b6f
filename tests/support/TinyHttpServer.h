#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vantrel::test {

// A real HTTP/1.0 server on 127.0.0.1 that answers every request with one canned reply: after a
// delay, or never.
class TinyHttpServer : public QTcpServer
{
public:
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    bool silent = false;
    QStringList requests; // request lines received

    TinyHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    requests << QString::fromLatin1(m_buffer[s].left(m_buffer[s].indexOf("\r\n")));
                    if (!silent)
                        QTimer::singleShot(delayMs, s, [this, s] { answer(s); });
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void answer(QTcpSocket *s)
    {
        QByteArray reply = "HTTP/1.0 " + QByteArray::number(status) + " X\r\nContent-Type: text/xml\r\n";
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        s->write(reply + body);
        s->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_buffer;
};

} // namespace vantrel::test
