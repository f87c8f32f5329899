#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace monitor::test {

// A real WebSocket server on 127.0.0.1 for the stream client's tests, plain or
// TLS. It records what its clients send and acts on the latest client.
class LocalWsServer : public QObject {
    Q_OBJECT
public:
    // No TLS configuration: plain ws://. With one: wss:// using its certificate.
    explicit LocalWsServer(
        std::optional<QSslConfiguration> tls = std::nullopt, QObject* parent = nullptr);
    ~LocalWsServer() override;

    bool listen();
    QUrl url() const;  // ws(s)://127.0.0.1:<port>/ws?meme

    int connection_count() const { return int(texts_per_connection_.size()); }
    // Texts received on each connection, in order of arrival.
    QList<QStringList> texts_per_connection() const { return texts_per_connection_; }
    int disconnect_count() const { return disconnect_count_; }
    // Connections whose client sent a close frame (a dropped one sends none).
    int client_close_frames() const { return client_close_frames_; }
    bool has_open_client() const;

    void send_text(const QString& text);
    // Qt cuts a long message into frames of 512 KiB; this one goes whole.
    void send_text_in_one_frame(const QString& text);
    void send_binary(const QByteArray& bytes);
    void close_client(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
        const QString& reason = QString());
    // Ends the TCP connection without a close frame.
    void drop_client();

    // Server TLS configuration from tests/support/certs/<name>.pem and .key.
    static QSslConfiguration server_tls(const QString& name);
    // Client TLS configuration that trusts only tests/support/certs/test_ca.pem.
    static QSslConfiguration client_tls_trusting_test_ca();

Q_SIGNALS:
    void client_connected();
    void text_received(const QString& text);

private:
    void accept_client();

    QWebSocketServer* server_;
    QWebSocket* client_ = nullptr;
    QList<QStringList> texts_per_connection_;
    int disconnect_count_ = 0;
    int client_close_frames_ = 0;
    bool closing_by_server_ = false;
};

}  // namespace monitor::test
