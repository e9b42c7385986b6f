#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vantrel::test {

// A real HTTP/1.0 server on 127.0.0.1 that answers every request with one canned reply: after a
// delay, or never; or misbehaves as a broken or hostile server would (a length it does not keep, a
// body dripped a byte at a time, a body without end, a redirect).
class TinyHttpServer : public QTcpServer
{
public:
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    bool silent = false;
    QStringList requests;    // request lines received
    qint64 announced = -1;   // Content-Length to claim instead of the body's
    int dripMs = 0;          // send the body one byte every this many ms
    bool endless = false;    // stream data until the client goes
    QByteArray location;     // a Location header (give a 3xx status with it); "%1" counts the requests
    qint64 sent = 0;         // body bytes written so far
    bool clientGone = false; // an endless stream's client closed the connection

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
        if (!location.isEmpty())
            reply += "Location: " + QByteArray(location).replace("%1", QByteArray::number(requests.size())) +
                     "\r\n";
        if (!endless)
            reply +=
                "Content-Length: " + QByteArray::number(announced >= 0 ? announced : body.size()) + "\r\n";
        s->write(reply + "Connection: close\r\n\r\n");
        if (endless) {
            auto *pump = new QTimer(s);
            connect(s, &QAbstractSocket::disconnected, this, [this, pump] {
                clientGone = true;
                pump->stop();
            });
            connect(pump, &QTimer::timeout, s, [this, s] {
                if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 1024 * 1024) {
                    const qint64 written = s->write(QByteArray(64 * 1024, 'x'));
                    if (written > 0)
                        sent += written;
                }
            });
            pump->start(1);
            return;
        }
        if (dripMs > 0) {
            auto *drip = new QTimer(s);
            connect(drip, &QTimer::timeout, s, [this, s, drip] {
                if (sent >= body.size()) {
                    drip->stop();
                    s->disconnectFromHost();
                    return;
                }
                s->write(body.mid(int(sent++), 1));
            });
            drip->start(dripMs);
            return;
        }
        s->write(body);
        sent += body.size();
        s->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_buffer;
};

} // namespace vantrel::test
