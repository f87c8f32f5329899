#include "simulator_server.h"

#include "stream/market_protocol.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace simulator {

namespace protocol = monitor::market_protocol;

namespace {

void note(const QString& text)
{
    std::fprintf(stderr, "stream-simulator: %s\n", qPrintable(text));
}

QTcpServer* make_transport_server(const std::optional<QSslConfiguration>& tls, QObject* parent)
{
    if (!tls)
        return new QTcpServer(parent);
    // TLS ends in this server, so the WebSocket server can run in NonSecureMode even for wss: the
    // sockets it is handed already deliver decrypted bytes.
    auto* server = new QSslServer(parent);
    server->setSslConfiguration(*tls);
    return server;
}

// A new-token message cut off in the middle of a record.
QString cut_off_message()
{
    // The text stops inside an open string, object and array, so it cannot parse as JSON.
    return QStringLiteral(R"({"stream":"%1","d":[{"contractAddress":"0x)")
        .arg(QString::fromLatin1(protocol::NEW_TOKENS_STREAM));
}

}  // namespace

SimulatorServer::SimulatorServer(
    market::MarketModel& market, ServerOptions options, QObject* parent)
    : QObject(parent)
    , market_(market)
    , options_(std::move(options))
    , transport_server_(make_transport_server(options_.tls, this))
    , websocket_server_(QStringLiteral("stream-simulator"), QWebSocketServer::NonSecureMode)
{
    clock_.start();
    // A TLS server queues a connection once its handshake is done and says so
    // only with pendingConnectionAvailable; a plain one says both.
    connect(transport_server_, &QTcpServer::pendingConnectionAvailable, this,
        &SimulatorServer::accept_transport);
    connect(
        transport_server_, &QTcpServer::newConnection, this, &SimulatorServer::accept_transport);
    connect(&websocket_server_, &QWebSocketServer::newConnection, this,
        &SimulatorServer::accept_client);
    tick_timer_.setTimerType(Qt::PreciseTimer);
    connect(&tick_timer_, &QTimer::timeout, this, &SimulatorServer::tick);
    if (!options_.replay)
        tick_timer_.start(market::MarketModel::TICK_MS);
}

SimulatorServer::~SimulatorServer()
{
    // Members are destroyed in reverse order, so clients_ goes before websocket_server_ and the
    // transports. A disconnected signal raised during that teardown would reach on_disconnected
    // with the table already gone.
    for (Client& client : clients_) {
        if (client.socket)
            client.socket->disconnect(this);
    }
}

bool SimulatorServer::listen(quint16 port)
{
    return transport_server_->listen(QHostAddress::LocalHost, port);
}

quint16 SimulatorServer::port() const
{
    // After listen(0) this is the port the system picked; it is 0 while the server is not
    // listening.
    return transport_server_->serverPort();
}

QString SimulatorServer::error() const
{
    return transport_server_->errorString();
}

void SimulatorServer::stop_feeding()
{
    tick_timer_.stop();
    // An empty schedule also keeps clients that subscribe later from starting their fault timers.
    options_.faults = FaultSchedule();
    for (Client& client : clients_)
        client.fault_timer->stop();
}

// The WebSocket server does the upgrade; keeping the TCP socket lets the
// server play dead on it later.
void SimulatorServer::accept_transport()
{
    // Two signals may announce the same connection. The loop takes all that are queued, so a
    // second call finds none and does nothing.
    while (QTcpSocket* transport = transport_server_->nextPendingConnection()) {
        // Small messages go out as they are sent, not held back for an
        // acknowledgement: a replay keeps its recorded gaps.
        transport->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The WebSocket made from this connection reports the same peer port, and accept_client
        // uses it to find the TCP socket again.
        transports_by_port_.insert(transport->peerPort(), transport);
        websocket_server_.handleConnection(transport);
    }
}

void SimulatorServer::accept_client()
{
    while (QWebSocket* socket = websocket_server_.nextPendingConnection()) {
        ++stats_.connections;
        Client& client = clients_[socket];
        client.socket = socket;
        // Qt cuts a long message into frames at a byte count, which can fall
        // inside a character, and Qt's reader then ends the connection (close
        // code 1007): each message goes whole in one frame.
        socket->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());
        client.transport = transports_by_port_.take(socket->peerPort());
        client.fault_timer = new QTimer(socket);
        client.fault_timer->setSingleShot(true);
        connect(client.fault_timer, &QTimer::timeout, this,
            [this, socket] { inject_next_fault(socket); });
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { on_text(socket, text); });
        connect(
            socket, &QWebSocket::disconnected, this, [this, socket] { on_disconnected(socket); });
        note(QStringLiteral("client connected from port %1").arg(socket->peerPort()));
    }
}

void SimulatorServer::on_text(QWebSocket* socket, const QString& text)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    Client& client = *found;
    const nlohmann::json request = nlohmann::json::parse(text.toStdString(), nullptr, false);
    // A failed parse gives a discarded value, which is no object, so this first test stops it
    // before the key lookups.
    if (!request.is_object()
        || request.value(protocol::METHOD_KEY, "") != protocol::SUBSCRIPTION_METHOD
        || !request.contains(protocol::PARAMS_KEY) || !request[protocol::PARAMS_KEY].is_array()) {
        note(QStringLiteral("ignored a message: %1").arg(text.left(200)));
        return;
    }
    for (const nlohmann::json& stream : request[protocol::PARAMS_KEY]) {
        if (stream.is_string())
            client.streams.insert(QString::fromStdString(stream.get<std::string>()));
    }
    // Streams add up over requests, so a client may ask for them in one message or two. The
    // subscribed flag keeps a repeated request from starting a second feed.
    const bool both = client.streams.contains(QString::fromLatin1(protocol::NEW_TOKENS_STREAM))
        && client.streams.contains(QString::fromLatin1(protocol::UPDATE_TOKENS_STREAM));
    if (both && !client.subscribed)
        on_subscribed(client);
}

void SimulatorServer::on_subscribed(Client& client)
{
    client.subscribed = true;
    ++stats_.subscriptions;
    // The first subscription after a connection fault, from whichever client, ends the
    // measurement. A fault at 10000 ms and a subscription at 11500 ms give 1500, kept only if it
    // is the longest so far.
    if (connection_fault_at_ms_) {
        stats_.longest_reconnect_ms
            = std::max(stats_.longest_reconnect_ms, clock_.elapsed() - *connection_fault_at_ms_);
        connection_fault_at_ms_.reset();
    }
    note(QStringLiteral("subscription %1: client subscribed to both streams")
             .arg(stats_.subscriptions));
    if (options_.replay) {
        // The callback keeps the socket pointer, not the Client reference, because QHash may move
        // its values as clients come and go. The feed is a child of the socket and ends with it.
        QWebSocket* socket = client.socket;
        auto* feed = new ReplayFeed(
            *options_.replay,
            [this, socket](const std::string& text) { send_recorded(socket, text); }, socket);
        feed->start();
    } else {
        for (const market::MarketMessage& message : market_.snapshot(options_.snapshot_tokens))
            send(client, message);
    }
    if (!options_.faults.empty())
        client.fault_timer->start(int(options_.fault_every.count()));
    Q_EMIT subscribed(stats_.subscriptions);
}

void SimulatorServer::on_disconnected(QWebSocket* socket)
{
    note(QStringLiteral("client disconnected (close code %1)").arg(int(socket->closeCode())));
    // The entry goes at once, so later lookups miss this client. The socket itself is emitting the
    // signal being handled, so its deletion waits for the event loop; its timer and any feed go
    // with it.
    clients_.remove(socket);
    socket->deleteLater();
}

void SimulatorServer::tick()
{
    // The market advances once per tick however many clients there are, so subscribers share the
    // same messages, and market time also passes with nobody connected.
    const std::vector<market::MarketMessage> messages = market_.advance();
    for (Client& client : clients_) {
        if (!client.subscribed)
            continue;
        for (const market::MarketMessage& message : messages)
            send(client, message);
    }
}

void SimulatorServer::send(Client& client, const market::MarketMessage& message)
{
    const char* stream
        = message.new_tokens ? protocol::NEW_TOKENS_STREAM : protocol::UPDATE_TOKENS_STREAM;
    // Returning before the counters keeps the books to what was handed to a socket. The silent
    // option also holds back the bad-record and oversized faults, which come through here.
    if (options_.silent || client.mute || !client.socket
        || !client.streams.contains(QString::fromLatin1(stream)))
        return;
    client.socket->sendTextMessage(QString::fromStdString(message.text));
    ++stats_.messages_sent;
    stats_.bad_records_sent += message.bad_records;
    for (const std::string& address : message.addresses) {
        stats_.tokens_sent.insert(address);
        if (message.new_tokens)
            stats_.new_tokens_sent.insert(address);
    }
}

void SimulatorServer::send_recorded(QWebSocket* socket, const std::string& text)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end() || found->mute || !found->socket)
        return;
    found->socket->sendTextMessage(QString::fromStdString(text));
    // The recorded text is not parsed, so a replay raises the message count but adds nothing to
    // the address sets.
    ++stats_.messages_sent;
}

void SimulatorServer::inject_next_fault(QWebSocket* socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end() || !found->subscribed || found->mute)
        return;
    // A fault is drawn only once the client is known to be able to take it, so a skipped turn uses
    // none up. When the schedule has run out, nothing starts the timer again.
    if (const std::optional<Fault> fault = options_.faults.next())
        inject(*found, *fault);
}

void SimulatorServer::inject(Client& client, Fault fault)
{
    ++stats_.faults_injected;
    note(QStringLiteral("fault %1: %2").arg(stats_.faults_injected).arg(fault_name(fault)));
    Q_EMIT fault_injected(fault);
    if (ends_connection(fault)) {
        ++stats_.connection_faults;
        // Noted before the fault acts, because the connection may end within the calls below.
        connection_fault_at_ms_ = clock_.elapsed();
    }
    QWebSocket* socket = client.socket;
    switch (fault) {
    case Fault::InvalidJson:
        // Sent straight to the socket, so unlike the faults that go through send it is not counted
        // in messages_sent and the silent option does not stop it.
        socket->sendTextMessage(cut_off_message());
        break;
    case Fault::BadRecords:
        send(client, market_.bad_records_message());
        // The timer is single-shot and this connection lives on, so it is started again here.
        // After the other faults, the timer starts with the next subscription.
        client.fault_timer->start(int(options_.fault_every.count()));
        break;
    case Fault::DroppedConnection:
        // abort can emit disconnected before it returns, and on_disconnected then removes this
        // Client, so the reference must not be used after the call.
        socket->abort();
        break;
    case Fault::NormalClose:
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        break;
    case Fault::UnansweredPings:
        // The WebSocket answers pings by itself as long as it reads; it reads
        // no more. Whatever the client sends stays unread.
        client.mute = true;
        if (client.transport)
            disconnect(client.transport, &QIODevice::readyRead, nullptr, nullptr);
        break;
    case Fault::OversizedMessage:
        send(client, market_.oversized_message(options_.oversized_bytes));
        break;
    }
}

}  // namespace simulator
