#include "local_ws_server.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace monitor::test {

namespace {

QByteArray read_cert_file(const QString& file_name)
{
    QFile file(QStringLiteral(MONITOR_TEST_DATA_DIR "/certs/") + file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read test certificate file %s", qPrintable(file.fileName()));
    }
    return file.readAll();
}

}  // namespace

LocalWsServer::LocalWsServer(std::optional<QSslConfiguration> tls, QObject* parent)
    : QObject(parent)
    , server_(new QWebSocketServer(QStringLiteral("monitor-test"),
          tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, this))
{
    if (tls) {
        server_->setSslConfiguration(*tls);
    }
    connect(server_, &QWebSocketServer::newConnection, this, &LocalWsServer::accept_client);
}

LocalWsServer::~LocalWsServer()
{
    // Child sockets are deleted by the QObject base destructor, after this class's own members are
    // gone. Cutting the current client's signals here keeps its lambdas from touching them.
    if (client_ != nullptr) {
        client_->disconnect(this);
    }
}

bool LocalWsServer::listen()
{
    // Port 0 lets the system pick a free port, so url() is only meaningful after this succeeds.
    return server_->listen(QHostAddress::LocalHost, 0);
}

QUrl LocalWsServer::url() const
{
    const QString scheme = server_->secureMode() == QWebSocketServer::SecureMode
        ? QStringLiteral("wss")
        : QStringLiteral("ws");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/ws?meme").arg(scheme).arg(server_->serverPort()));
}

bool LocalWsServer::has_open_client() const
{
    return client_ != nullptr && client_->state() == QAbstractSocket::ConnectedState;
}

void LocalWsServer::send_text(const QString& text)
{
    client_->sendTextMessage(text);
}

void LocalWsServer::send_text_in_one_frame(const QString& text)
{
    const quint64 usual = client_->outgoingFrameSize();
    client_->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
    client_->sendTextMessage(text);
    client_->setOutgoingFrameSize(usual);
}

void LocalWsServer::send_binary(const QByteArray& bytes)
{
    client_->sendBinaryMessage(bytes);
}

void LocalWsServer::close_client(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    // Set before closing, because close() can emit aboutToClose before it returns.
    closing_by_server_ = true;
    client_->close(code, reason);
}

void LocalWsServer::drop_client()
{
    closing_by_server_ = true;
    client_->flush();  // what was sent before the drop goes out first
    client_->abort();
}

void LocalWsServer::accept_client()
{
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        client_ = socket;
        closing_by_server_ = false;
        texts_per_connection_.append(QStringList());
        // Captured by value, so a late text from the first connection still lands in list 0 after
        // a second one has taken index 1 and replaced client_.
        const qsizetype index = texts_per_connection_.size() - 1;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
            texts_per_connection_[index].append(text);
            Q_EMIT text_received(text);
        });
        // aboutToClose without our own close means a close frame came in.
        // once per connection: Qt emits it twice for one close frame.
        connect(socket, &QWebSocket::aboutToClose, this, [this, socket] {
            if (!closing_by_server_ && !socket->property("close_frame_seen").toBool()) {
                socket->setProperty("close_frame_seen", true);
                ++client_close_frames_;
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this] { ++disconnect_count_; });
        Q_EMIT client_connected();
    }
}

QSslConfiguration LocalWsServer::server_tls(const QString& name)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(read_cert_file(name + QStringLiteral(".pem"))));
    // The key file must hold an elliptic curve key; another kind would load as a null key.
    tls.setPrivateKey(QSslKey(read_cert_file(name + QStringLiteral(".key")), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

QSslConfiguration LocalWsServer::client_tls_trusting_test_ca()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list instead of extending it.
    tls.setCaCertificates({ QSslCertificate(read_cert_file(QStringLiteral("test_ca.pem"))) });
    return tls;
}

}  // namespace monitor::test
