#pragma once

#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace monitor::test {

// A TCP server on 127.0.0.1 that plays dead. With the upgrade answered it
// completes the WebSocket opening handshake and then never reads or writes a
// frame again (no pong, no close frame); without, it accepts TCP and never
// answers the upgrade request.
class SilentWsServer : public QObject {
    Q_OBJECT
public:
    enum class Upgrade { Answered, Unanswered };
    explicit SilentWsServer(Upgrade upgrade, QObject* parent = nullptr);

    bool listen();
    QUrl url() const;
    int handshake_count() const { return handshake_count_; }
    int connection_count() const { return connection_count_; }
    // Writes bytes the test has framed itself to every upgraded connection,
    // for instance a frame cut off in the middle.
    void write_to_upgraded(const QByteArray& bytes);

private:
    void accept_client();
    void answer_upgrade(QTcpSocket* socket);

    QTcpServer server_;
    Upgrade upgrade_;
    int handshake_count_ = 0;
    int connection_count_ = 0;
};

}  // namespace monitor::test
