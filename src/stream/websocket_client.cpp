#include "stream/websocket_client.h"

#include "stream/market_protocol.h"
#include "stream/stream_message_router.h"
#include "stream/stream_owner.h"

#include <QCoreApplication>
#include <QWebSocket>

#include <algorithm>
#include <exception>

// How this Qt version ends a connection, measured on a fresh QWebSocket:
// - the server sends a close frame: aboutToClose (closeCode() = its code and
//   closeReason() its reason), then disconnected; no error signal;
// - the socket refuses a message over the size cap: it closes by itself with
//   1009 "Received message is too big.", seen exactly like a close frame;
// - a frame stops arriving half-way: about 5 s later the socket closes by
//   itself with 1001 "Timeout when reading data from socket.", again seen
//   exactly like a close frame (nothing public tells whether one came);
// - the connection drops without a close frame: usually error(RemoteHostClosedError)
//   then disconnected (under load sometimes disconnected with no error yet),
//   but never aboutToClose, and closeCode() still reads 1000;
// - a refused connection or unknown host: disconnected may come before the
//   error signal, and errorString() is only right once both have been sent.
// So an end is orderly only if aboutToClose came without our doing and the
// code is 1000, and the outcome is judged one turn of the loop after the
// socket reported it.

namespace monitor {

namespace {

QString close_failure_text(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    QString text = QStringLiteral("connection closed with code %1").arg(int(code));
    if (!reason.isEmpty()) {
        text += QStringLiteral(": ") + reason;
    }
    return text;
}

// Qt closes a connection itself, with a code and a reason of its own, when a
// frame stops arriving half-way (after 5 s) or a message exceeds the size
// cap. No public call tells such a close from a close frame that the server
// sent with the same words, so the words decide; a translation of Qt's
// catalogue may have replaced them.
bool is_qt_own_close(QWebSocketProtocol::CloseCode code, const QString& reason,
    QWebSocketProtocol::CloseCode own, const char* context, const char* words)
{
    return code == own
        && (reason == QLatin1String(words)
            || reason == QCoreApplication::translate(context, words));
}

ConnectionFailure::Cause close_cause(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (is_qt_own_close(code, reason, QWebSocketProtocol::CloseCodeGoingAway,
            "QWebSocketDataProcessor", "Timeout when reading data from socket.")) {
        return ConnectionFailure::Cause::ReadTimedOut;
    }
    if (is_qt_own_close(code, reason, QWebSocketProtocol::CloseCodeTooMuchData,
            "QWebSocketDataProcessor", "Received message is too big.")) {
        return ConnectionFailure::Cause::MessageTooBig;
    }
    return ConnectionFailure::Cause::ClosedByServer;
}

ConnectionFailure failure_of(ConnectionFailure::Cause cause, std::chrono::milliseconds waited = {})
{
    ConnectionFailure failure;
    failure.cause = cause;
    failure.waited = waited;
    return failure;
}

ConnectionFailure socket_failure(ConnectionFailure::Cause cause, const QWebSocket& socket)
{
    ConnectionFailure failure = failure_of(cause);
    failure.socket_error = socket.error();
    if (failure.socket_error != QAbstractSocket::UnknownSocketError) {
        failure.qt_text = socket.errorString();
    }
    return failure;
}

int as_msec(std::chrono::milliseconds duration)
{
    return int(duration.count());
}

}  // namespace

WebSocketClient::WebSocketClient(StreamOwner& monitor, StreamSettings settings, QObject* parent)
    : QObject(parent)
    , monitor_(monitor)
    , settings_(std::move(settings))
{
    // Coarse timers may fire 5 % early; a pause or a time-out must last its full length.
    for (QTimer* timer :
        { &open_timer_, &pong_watchdog_, &silence_timer_, &close_timer_, &pause_timer_ }) {
        timer->setTimerType(Qt::PreciseTimer);
    }
    open_timer_.setSingleShot(true);
    open_timer_.setInterval(as_msec(settings_.open_timeout));
    ping_timer_.setInterval(as_msec(settings_.ping_interval));
    pong_watchdog_.setSingleShot(true);
    pong_watchdog_.setInterval(as_msec(settings_.ping_timeout));
    silence_timer_.setSingleShot(true);
    close_timer_.setSingleShot(true);
    close_timer_.setInterval(as_msec(settings_.close_timeout));
    pause_timer_.setSingleShot(true);
    pause_timer_.setInterval(as_msec(settings_.retry_pause));

    connect(&open_timer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Connecting) {
            failure_ = QStringLiteral("opening the connection timed out after %1 ms")
                           .arg(as_msec(settings_.open_timeout));
            failure_cause_
                = failure_of(ConnectionFailure::Cause::OpenTimedOut, settings_.open_timeout);
            after_close();
        }
    });
    connect(&ping_timer_, &QTimer::timeout, this, &WebSocketClient::send_ping);
    connect(&pong_watchdog_, &QTimer::timeout, this, [this] {
        fail_and_abort(QStringLiteral("keep-alive ping not answered within %1 ms")
                           .arg(as_msec(settings_.ping_timeout)),
            failure_of(ConnectionFailure::Cause::PingUnanswered, settings_.ping_timeout));
    });
    connect(&silence_timer_, &QTimer::timeout, this, &WebSocketClient::on_silence);
    connect(&close_timer_, &QTimer::timeout, this, [this] {
        // The server never completed the closing handshake.
        if (socket_ != nullptr) {
            socket_->abort();
        }
        on_socket_gone_soon();
    });
    connect(&pause_timer_, &QTimer::timeout, this, &WebSocketClient::start_attempt);
}

WebSocketClient::~WebSocketClient()
{
    discard_socket();
}

void WebSocketClient::run()
{
    if (state_ != State::Created) {
        return;
    }
    // One TLS configuration for every attempt of this run.
    tls_ = settings_.tls.value_or(QSslConfiguration::defaultConfiguration());
    start_attempt();
}

void WebSocketClient::stop()
{
    running_ = false;
}

void WebSocketClient::cancel()
{
    cancel_requested_ = true;
    switch (state_) {
    case State::Created:
    case State::Connecting:
    case State::Pause:
        end();
        break;
    case State::Subscribing:
    case State::Receiving:
        close_connection();
        break;
    case State::Closing:  // ends once the close completes
    case State::Ended:
        break;
    }
}

void WebSocketClient::set_state(State state)
{
    if (state_ == state) {
        return;
    }
    state_ = state;
    if (state != State::Receiving) {
        silence_timer_.stop();  // silence is judged only on a subscribed connection
    }
    Q_EMIT state_changed(state);
}

void WebSocketClient::start_attempt()
{
    if (!running_ || cancel_requested_) {
        end();
        return;
    }
    failure_.reset();
    failure_cause_ = {};
    failed_by_silence_.reset();
    monitor_.handle_stream_event(StreamEvent::connecting());
    if (cancel_requested_) {
        end();
        return;
    }
    set_state(State::Connecting);
    open_socket();
}

void WebSocketClient::open_socket()
{
    ++attempt_;
    closing_by_us_ = false;
    closed_by_other_side_ = false;
    outcome_pending_ = false;

    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_->setSslConfiguration(tls_);
    socket_->setMaxAllowedIncomingMessageSize(quint64(settings_.max_incoming_message_size));
    connect(socket_, &QWebSocket::connected, this, &WebSocketClient::on_connected);
    connect(socket_, &QWebSocket::textMessageReceived, this,
        [this](const QString& text) { on_message(text.toUtf8(), true); });
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray& bytes) { on_message(bytes, false); });
    connect(socket_, &QWebSocket::aboutToClose, this, &WebSocketClient::on_about_to_close);
    connect(socket_, &QWebSocket::disconnected, this, &WebSocketClient::on_socket_gone_soon);
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        &WebSocketClient::on_socket_gone_soon);
    connect(socket_, &QWebSocket::pong, this, [this] { pong_watchdog_.stop(); });

    open_timer_.start();
    socket_->open(settings_.url);
}

void WebSocketClient::discard_socket()
{
    if (socket_ == nullptr) {
        return;
    }
    // abort() and the destructor emit aboutToClose and disconnected: cut the
    // handlers first, and void any outcome still queued for this socket.
    socket_->disconnect(this);
    ++attempt_;
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

void WebSocketClient::on_connected()
{
    if (state_ != State::Connecting) {
        return;
    }
    open_timer_.stop();
    set_state(State::Subscribing);
    for (const char* stream :
        { market_protocol::NEW_TOKENS_STREAM, market_protocol::UPDATE_TOKENS_STREAM }) {
        const QString message = QString::fromStdString(market_protocol::subscription_text(stream));
        if (socket_->sendTextMessage(message) != message.size()) {
            ConnectionFailure cause = failure_of(ConnectionFailure::Cause::SendFailed);
            cause.qt_text = socket_->errorString();
            fail(QStringLiteral("sending the subscription to %1 failed: %2")
                     .arg(QString::fromUtf8(stream), socket_->errorString()),
                cause);
            return;
        }
    }
    monitor_.handle_stream_event(StreamEvent::connected());
    if (state_ != State::Subscribing) {
        return;
    }
    set_state(State::Receiving);
    ping_timer_.start();
    silence_reported_ = false;
    watch_for_silence();
}

void WebSocketClient::on_message(const QByteArray& utf8, bool is_text)
{
    // Frames that were already buffered when the connection began to close are dropped.
    if (state_ != State::Receiving) {
        return;
    }
    if (!running_) {
        close_connection();
        return;
    }
    watch_for_silence();
    if (silence_reported_) {
        silence_reported_ = false;
        monitor_.handle_stream_event(StreamEvent::resumed());
        if (state_ != State::Receiving) {
            return;  // the owner cancelled from inside the status call
        }
    }
    std::optional<QString> failure;
    try {
        monitor_.handle_raw_message(utf8, is_text);
        dispatch_stream_message(utf8, monitor_);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception while handling a message");
    }
    if (failure && state_ == State::Receiving) {
        fail(*failure);
    }
}

void WebSocketClient::on_about_to_close()
{
    if (closing_by_us_) {
        return;
    }
    closed_by_other_side_ = true;
    if (state_ == State::Subscribing || state_ == State::Receiving) {
        ping_timer_.stop();
        pong_watchdog_.stop();
        set_state(State::Closing);
        close_timer_.start();  // in case the peer never ends the TCP connection
    }
}

void WebSocketClient::on_socket_gone_soon()
{
    if (outcome_pending_) {
        return;
    }
    outcome_pending_ = true;
    QTimer::singleShot(0, this, [this, attempt = attempt_] {
        if (attempt == attempt_) {
            on_socket_gone();
        }
    });
}

void WebSocketClient::on_socket_gone()
{
    outcome_pending_ = false;
    switch (state_) {
    case State::Connecting:
        failure_ = socket_->errorString();
        failure_cause_ = socket_failure(ConnectionFailure::Cause::SocketError, *socket_);
        failure_cause_.qt_text = socket_->errorString();
        break;
    case State::Subscribing:
    case State::Receiving:
        if (socket_->state() != QAbstractSocket::UnconnectedState) {
            return;  // an error the socket lives through; disconnected follows if not
        }
        failure_ = end_of_connection_failure();
        failure_cause_ = socket_failure(ConnectionFailure::Cause::ConnectionLost, *socket_);
        set_state(State::Closing);  // already closed; the state only marks the way out
        break;
    case State::Closing:
        if (socket_->state() != QAbstractSocket::UnconnectedState) {
            return;  // still closing; disconnected or the close timer follows
        }
        if (closed_by_other_side_ && !failure_
            && socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
            judge_close_by_other_side();
        }
        break;
    case State::Created:
    case State::Pause:
    case State::Ended:
        return;
    }
    after_close();
}

void WebSocketClient::judge_close_by_other_side()
{
    const QWebSocketProtocol::CloseCode code = socket_->closeCode();
    const QString reason = socket_->closeReason();
    failure_ = close_failure_text(code, reason);
    failure_cause_ = failure_of(close_cause(code, reason));
    failure_cause_.close_code = int(code);
    failure_cause_.qt_text = reason;
}

QString WebSocketClient::end_of_connection_failure() const
{
    // Under load the socket may report the end before, or without, its error.
    const QString text = QStringLiteral("connection lost without a closing handshake");
    if (socket_->error() == QAbstractSocket::UnknownSocketError) {
        return text;
    }
    return text + QStringLiteral(" (") + socket_->errorString() + QStringLiteral(")");
}

void WebSocketClient::fail(const QString& reason, ConnectionFailure cause)
{
    failure_ = reason;
    failure_cause_ = std::move(cause);
    close_connection();
}

void WebSocketClient::fail_and_abort(const QString& reason, ConnectionFailure cause)
{
    // The peer no longer answers: a closing handshake would only wait in vain.
    if (state_ != State::Receiving) {
        return;
    }
    failure_ = reason;
    failure_cause_ = std::move(cause);
    set_state(State::Closing);
    ping_timer_.stop();
    closing_by_us_ = true;
    socket_->abort();
    on_socket_gone_soon();
}

void WebSocketClient::close_connection()
{
    set_state(State::Closing);
    open_timer_.stop();
    ping_timer_.stop();
    pong_watchdog_.stop();
    closing_by_us_ = true;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        close_timer_.start();
        socket_->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        socket_->abort();
        on_socket_gone_soon();
    }
}

void WebSocketClient::after_close()
{
    close_timer_.stop();
    open_timer_.stop();
    discard_socket();
    if (cancel_requested_) {
        end();
        return;
    }
    if (!failure_) {
        start_attempt();
        return;
    }
    monitor_.handle_stream_event(failed_by_silence_
            ? StreamEvent::failed_by_silence(*failed_by_silence_, settings_.retry_pause)
            : StreamEvent::failed(failure_cause_, *failure_, settings_.retry_pause));
    if (cancel_requested_) {  // the owner may cancel from inside the status call
        end();
        return;
    }
    set_state(State::Pause);
    pause_timer_.start();
}

void WebSocketClient::send_ping()
{
    if (state_ != State::Receiving) {
        return;
    }
    socket_->ping();
    if (!pong_watchdog_.isActive()) {
        pong_watchdog_.start();
    }
}

// The next message is awaited for the warning's length from now.
void WebSocketClient::watch_for_silence()
{
    silence_timer_.start(as_msec(std::min(settings_.silence_warning, settings_.silence_timeout)));
}

void WebSocketClient::on_silence()
{
    if (state_ != State::Receiving) {
        return;
    }
    if (!silence_reported_ && settings_.silence_warning < settings_.silence_timeout) {
        silence_reported_ = true;
        silence_timer_.start(as_msec(settings_.silence_timeout - settings_.silence_warning));
        monitor_.handle_stream_event(StreamEvent::silent(settings_.silence_warning));
        return;
    }
    // The peer answers pings, so it can take part in a closing handshake.
    failed_by_silence_ = settings_.silence_timeout;
    fail(QStringLiteral("no message for %1 ms").arg(as_msec(settings_.silence_timeout)));
}

void WebSocketClient::end()
{
    for (QTimer* timer : { &open_timer_, &ping_timer_, &pong_watchdog_, &silence_timer_,
             &close_timer_, &pause_timer_ }) {
        timer->stop();
    }
    discard_socket();
    if (state_ != State::Ended) {
        set_state(State::Ended);
        Q_EMIT finished();
    }
}

}  // namespace monitor
