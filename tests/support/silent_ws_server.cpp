/*
 * Accepts loopback TCP connections and either leaves the WebSocket upgrade unanswered or completes
 * it by hand, then ignores whatever the client sends. A property on each socket records that its
 * handshake is done; it decides whether input is discarded and whether the socket receives raw
 * writes.
 */
#include "silent_ws_server.h"

#include <QCryptographicHash>
#include <QTcpSocket>

namespace monitor::test {

SilentWsServer::SilentWsServer(Upgrade upgrade, QObject* parent)
    : QObject(parent)
    , upgrade_(upgrade)
{
    connect(&server_, &QTcpServer::newConnection, this, &SilentWsServer::accept_client);
}

bool SilentWsServer::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

QUrl SilentWsServer::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(server_.serverPort()));
}

void SilentWsServer::accept_client()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        ++connection_count_;
        if (upgrade_ == Upgrade::Answered) {
            connect(
                socket, &QTcpSocket::readyRead, this, [this, socket] { answer_upgrade(socket); });
        }
    }
}

void SilentWsServer::write_to_upgraded(const QByteArray& bytes)
{
    // Accepted sockets are children of this object, so the search finds them. Bytes go out
    // unframed, so the caller must supply complete WebSocket frames.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        if (socket->property("upgraded").toBool()) {
            socket->write(bytes);
            socket->flush();
        }
    }
}

void SilentWsServer::answer_upgrade(QTcpSocket* socket)
{
    if (socket->property("upgraded").toBool()) {
        socket->readAll();  // frames, pings and close frames go unanswered
        return;
    }
    // Peeking leaves a partial request buffered, so the next readyRead sees the earlier bytes
    // together with the new ones.
    if (!socket->peek(8192).contains("\r\n\r\n")) {
        return;
    }
    const QByteArray request = socket->readAll();
    QByteArray key;
    for (const QByteArray& line : request.split('\n')) {
        // Lowercasing is for the match only: the key is case-sensitive base64 and comes from the
        // untouched line. Trimming also drops the carriage return left by the split.
        if (line.toLower().startsWith("sec-websocket-key:")) {
            key = line.mid(line.indexOf(':') + 1).trimmed();
        }
    }
    const QByteArray accept = QCryptographicHash::hash(
        key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                                  .toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Accept: "
        + accept + "\r\n\r\n");
    socket->setProperty("upgraded", true);
    ++handshake_count_;
}

}  // namespace monitor::test
