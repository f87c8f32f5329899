#include "stream/websocket_client.h"

#include "stream/market_protocol.h"
#include "stream/steady_clock.h"
#include "stream/stream_message_router.h"
#include "stream/stream_owner.h"
#include "stream/tls_read_restart.h"

#include <QAbstractSocket>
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
// socket reported it. A close frame from the server comes only between
// frames: a 1001 or 1009 while a frame or a message is unfinished is the
// socket's own.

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

// Qt closes a connection itself, with a code of its own, when a frame stops
// arriving half-way (1001, after 5 s) or a message exceeds the size cap
// (1009), and gives no error signal; its reason is words that a catalogue
// may translate, so only the code and what was unfinished decide.
ConnectionFailure::Cause close_cause(QWebSocketProtocol::CloseCode code, bool frame_unfinished)
{
    if (code == QWebSocketProtocol::CloseCodeTooMuchData)
        return ConnectionFailure::Cause::MessageTooBig;
    if (frame_unfinished && code == QWebSocketProtocol::CloseCodeGoingAway)
        return ConnectionFailure::Cause::ReadTimedOut;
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

double as_seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// After a hold: what came meanwhile raised no readyRead that the WebSocket
// saw, so it is raised again, and an end the WebSocket missed is told again
// once the data before it is read.
//
// A socket that found its buffer full stops reading from the network, and
// starts again only when a read finds the buffer empty, which never happens
// while the WebSocket waits for the rest of a frame; setting the buffer's size
// again starts it. A TLS socket also decrypts what the socket below it holds
// only when told.
void resume_reading(QAbstractSocket& tcp)
{
    Q_EMIT tcp.readyRead();
    const qint64 size = tcp.readBufferSize();
    tcp.setReadBufferSize(size + 1);
    tcp.setReadBufferSize(size);
    restart_tls_reading(tcp);
    if (tcp.state() == QAbstractSocket::UnconnectedState) {
        Q_EMIT tcp.stateChanged(QAbstractSocket::UnconnectedState);
    }
}

// The longest header of a WebSocket frame.
constexpr qint64 FRAME_HEADER_BYTES = 14;

// How often a lasting backlog's count is told again.
constexpr std::chrono::milliseconds BACKLOG_REFRESH { 1000 };

}  // namespace

WebSocketClient::WebSocketClient(StreamOwner& monitor, StreamSettings settings, QObject* parent)
    : QObject(parent)
    , monitor_(monitor)
    , settings_(std::move(settings))
    , work_clock_(settings_.work_clock ? settings_.work_clock : std::make_shared<SteadyClock>())
    , held_share_(as_seconds(settings_.backlog_hold_window))
{
    // Coarse timers may fire 5 % early; a pause or a time-out must last its full length.
    for (QTimer* timer : { &open_timer_, &pong_watchdog_, &silence_timer_, &close_timer_,
             &pause_timer_, &frame_timer_ }) {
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
    slice_timer_.setSingleShot(true);
    slice_timer_.setInterval(0);
    backlog_timer_.setSingleShot(true);
    frame_timer_.setSingleShot(true);
    frame_timer_.setInterval(as_msec(settings_.frame_timeout));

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
    connect(&slice_timer_, &QTimer::timeout, this, &WebSocketClient::handle_queued_messages);
    connect(&backlog_timer_, &QTimer::timeout, this, &WebSocketClient::on_backlog);
    connect(&frame_timer_, &QTimer::timeout, this, &WebSocketClient::on_frame_timeout);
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
        if (outcome_waits_for_queue_) {
            drop_queue();
            on_socket_gone();
        }
        break;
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
    message_unfinished_ = false;
    frame_unfinished_at_close_ = false;

    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_->setSslConfiguration(tls_);
    socket_->setMaxAllowedIncomingMessageSize(quint64(settings_.max_incoming_message_size));
    socket_->setReadBufferSize(settings_.socket_read_buffer_bytes);
    connect(socket_, &QWebSocket::connected, this, [this] {
        // After the WebSocket's own handler: it has read what it could.
        if (QAbstractSocket* tcp = transport()) {
            connect(tcp, &QIODevice::readyRead, this, &WebSocketClient::fit_read_buffer);
            connect(tcp, &QIODevice::readyRead, this, &WebSocketClient::watch_frame);
        }
        on_connected();
    });
    connect(socket_, &QWebSocket::textMessageReceived, this,
        [this](const QString& text) { on_message(text.toUtf8(), true); });
    connect(socket_, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray& bytes) { on_message(bytes, false); });
    connect(socket_, &QWebSocket::aboutToClose, this, &WebSocketClient::on_about_to_close);
    connect(socket_, &QWebSocket::disconnected, this, &WebSocketClient::on_socket_gone_soon);
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        &WebSocketClient::on_socket_gone_soon);
    connect(socket_, &QWebSocket::pong, this, [this] {
        pong_watchdog_.stop();
        frame_timer_.stop();
    });
    // A frame through: the next one is timed from the next read that leaves
    // part of it behind.
    connect(socket_, &QWebSocket::textFrameReceived, this, [this](const QString&, bool last) {
        message_unfinished_ = !last;
        frame_timer_.stop();
    });
    connect(socket_, &QWebSocket::binaryFrameReceived, this, [this](const QByteArray&, bool last) {
        message_unfinished_ = !last;
        frame_timer_.stop();
    });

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
    queue_.clear();
    slice_timer_.stop();
    backlog_timer_.stop();
    frame_timer_.stop();
    held_share_.clear();
    outcome_waits_for_queue_ = false;
    backlog_reported_ = false;
    pong_due_on_release_ = false;
    if (socket_held_) {
        socket_held_ = false;
        if (QAbstractSocket* tcp = transport())
            tcp->blockSignals(false);
    }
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
        stop_reading();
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
    queue_.push(utf8, is_text);
    if (!slice_timer_.isActive()) {
        slice_timer_.start();
    }
    if (queue_.bytes() > settings_.max_queued_message_bytes) {
        if (!hold_socket()) {
            // Unread messages may not grow past their bound.
            fail(QStringLiteral("more than %1 bytes of messages waiting with the socket not held")
                     .arg(settings_.max_queued_message_bytes));
            return;
        }
        watch_backlog();
    }
}

// One slice: queued messages in order, each whole, until the slice's time is
// used; at least one, so every turn makes progress.
void WebSocketClient::handle_queued_messages()
{
    const double slice_end = work_clock_->now() + as_seconds(settings_.message_work_slice);
    while (!queue_.empty() && may_handle_queue()) {
        if (!running_) {
            stop_reading();
            return;
        }
        if (!handle_message(queue_.pop())) {
            return;
        }
        if (work_clock_->now() >= slice_end) {
            break;
        }
    }
    after_slice();
}

// False when the connection ends here (a failure, or the owner's doing).
bool WebSocketClient::handle_message(const MessageQueue::Message& message)
{
    std::optional<QString> failure;
    try {
        monitor_.handle_raw_message(message.bytes, message.is_text);
        dispatch_stream_message(message.bytes, monitor_);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception while handling a message");
    }
    if (!may_handle_queue()) {
        return false;
    }
    if (failure) {
        fail(*failure);  // what is still queued counts as unread
        return false;
    }
    return true;
}

// Messages are handled on a subscribed connection, and after the server ended
// it: what it sent before its end was received and is not lost.
bool WebSocketClient::may_handle_queue() const
{
    if (cancel_requested_) {
        return false;
    }
    return state_ == State::Receiving
        || (state_ == State::Closing && closed_by_other_side_ && !closing_by_us_);
}

void WebSocketClient::after_slice()
{
    if (!may_handle_queue()) {
        return;
    }
    if (socket_held_ && queue_.bytes() <= settings_.max_queued_message_bytes) {
        release_socket();
    }
    if (!backlog_reported_ && held_most_of_the_window()) {
        on_backlog();
        if (!may_handle_queue()) {
            return;  // the owner cancelled from inside the status call
        }
    }
    if (queue_.bytes() <= settings_.max_queued_message_bytes / 2 && !held_most_of_the_window()) {
        backlog_timer_.stop();
        if (backlog_reported_) {
            backlog_reported_ = false;
            if (state_ == State::Receiving) {
                monitor_.handle_stream_event(StreamEvent::backlog_cleared());
                if (!may_handle_queue()) {
                    return;  // the owner cancelled from inside the status call
                }
            }
        }
    }
    if (!queue_.empty()) {
        slice_timer_.start();
    } else if (outcome_waits_for_queue_) {
        outcome_waits_for_queue_ = false;
        on_socket_gone();
    }
}

// The stop flag was seen: nothing more is parsed and the connection ends.
void WebSocketClient::stop_reading()
{
    if (state_ == State::Receiving) {
        close_connection();
        return;
    }
    const bool outcome_waited = outcome_waits_for_queue_;
    drop_queue();
    if (outcome_waited) {
        on_socket_gone();
    }
}

void WebSocketClient::drop_queue()
{
    queue_.clear();
    slice_timer_.stop();
    backlog_timer_.stop();
    backlog_reported_ = false;
    outcome_waits_for_queue_ = false;
    if (socket_held_) {
        release_socket();  // a closing handshake still has to be read
    }
}

// The socket ended with messages still queued: they are handled first.
bool WebSocketClient::outcome_waits_for_queue()
{
    if (queue_.empty() || closing_by_us_ || cancel_requested_) {
        return false;
    }
    outcome_waits_for_queue_ = true;
    ping_timer_.stop();
    pong_watchdog_.stop();
    return true;
}

// The TCP (or TLS) socket under the WebSocket: its child.
QAbstractSocket* WebSocketClient::transport() const
{
    if (socket_ == nullptr) {
        return nullptr;
    }
    return socket_->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
}

// A full buffer that the WebSocket left unread holds part of one frame
// larger than the buffer: it grows until that frame is through.
void WebSocketClient::fit_read_buffer()
{
    QAbstractSocket* tcp = transport();
    const qint64 small = settings_.socket_read_buffer_bytes;
    if (tcp == nullptr || small == 0) {
        return;
    }
    const qint64 large = std::max(small, settings_.max_incoming_message_size + FRAME_HEADER_BYTES);
    const qint64 buffered = tcp->bytesAvailable();
    if (buffered >= large && tcp->readBufferSize() >= large) {
        // One frame longer than the largest message: the WebSocket would wait
        // for the rest of it for good, so it is refused here, as the WebSocket
        // refuses a message too big in several frames.
        ConnectionFailure cause = failure_of(ConnectionFailure::Cause::MessageTooBig);
        cause.close_code = QWebSocketProtocol::CloseCodeTooMuchData;
        cause.qt_text
            = QStringLiteral("a frame over %1 bytes").arg(settings_.max_incoming_message_size);
        fail_and_abort(QStringLiteral("received a frame over %1 bytes")
                           .arg(settings_.max_incoming_message_size),
            std::move(cause));
        return;
    }
    if (buffered >= tcp->readBufferSize() && tcp->readBufferSize() < large) {
        tcp->setReadBufferSize(large);
    } else if (buffered < small && tcp->readBufferSize() > small) {
        tcp->setReadBufferSize(small);
    }
}

// The WebSocket reads its socket on readyRead alone. With the socket's
// signals held back it reads nothing more; the socket fills its bounded
// buffer and then stops reading, and TCP holds the rest at the server.
bool WebSocketClient::hold_socket()
{
    if (socket_held_) {
        return true;
    }
    QAbstractSocket* tcp = transport();
    if (tcp == nullptr) {
        return true;  // the connection is ending; nothing more is read
    }
    if (!reading_restarts(*tcp)) {
        static bool told = false;
        if (!told) {
            told = true;
            qWarning("token-monitor: this Qt's TLS socket lacks the private slot "
                     "_q_flushReadBuffer(); the socket is never held, and a connection "
                     "whose unread messages pass their bound is ended");
        }
        return false;
    }
    socket_held_ = true;
    held_share_.held(work_clock_->now());
    tcp->blockSignals(true);
    // A pong waits behind the data held; while data comes the peer is alive.
    if (pong_watchdog_.isActive()) {
        pong_watchdog_.stop();
        pong_due_on_release_ = true;
    }
    return true;
}

void WebSocketClient::release_socket()
{
    socket_held_ = false;
    held_share_.released(work_clock_->now());
    if (pong_due_on_release_) {
        pong_due_on_release_ = false;
        pong_watchdog_.start();
    }
    QAbstractSocket* tcp = transport();
    if (tcp == nullptr) {
        return;
    }
    tcp->blockSignals(false);
    QMetaObject::invokeMethod(
        tcp, [tcp] { resume_reading(*tcp); }, Qt::QueuedConnection);
}

// Part of a frame waits in the socket, or a message waits for its last frame.
// The WebSocket reads a frame's payload only once all of it is there.
bool WebSocketClient::frame_unfinished() const
{
    const QAbstractSocket* tcp = transport();
    return message_unfinished_ || (tcp != nullptr && tcp->bytesAvailable() > 0);
}

// After the WebSocket's own read: what it left behind starts the frame's time.
void WebSocketClient::watch_frame()
{
    if (!frame_unfinished()) {
        frame_timer_.stop();
    } else if (!frame_timer_.isActive()) {
        frame_timer_.start();
    }
}

void WebSocketClient::on_frame_timeout()
{
    ConnectionFailure cause
        = failure_of(ConnectionFailure::Cause::ReadTimedOut, settings_.frame_timeout);
    cause.close_code = QWebSocketProtocol::CloseCodeGoingAway;
    cause.qt_text
        = QStringLiteral("a frame unfinished after %1 ms").arg(as_msec(settings_.frame_timeout));
    fail_and_abort(
        QStringLiteral("a frame stopped half-way for %1 ms").arg(as_msec(settings_.frame_timeout)),
        std::move(cause));
}

bool WebSocketClient::held_most_of_the_window()
{
    return held_share_.share(work_clock_->now()) > 0.5;
}

void WebSocketClient::watch_backlog()
{
    if (!backlog_timer_.isActive() && !backlog_reported_) {
        backlog_timer_.start(as_msec(settings_.backlog_warning));
    }
}

void WebSocketClient::on_backlog()
{
    if (state_ != State::Receiving) {
        return;
    }
    backlog_reported_ = true;
    backlog_timer_.start(as_msec(BACKLOG_REFRESH));
    monitor_.handle_stream_event(StreamEvent::backlogged(queue_.size()));
}

void WebSocketClient::on_about_to_close()
{
    if (closing_by_us_) {
        return;
    }
    closed_by_other_side_ = true;
    frame_unfinished_at_close_ = frame_unfinished();
    frame_timer_.stop();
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
        if (outcome_waits_for_queue()) {
            return;
        }
        failure_ = end_of_connection_failure();
        failure_cause_ = socket_failure(ConnectionFailure::Cause::ConnectionLost, *socket_);
        set_state(State::Closing);  // already closed; the state only marks the way out
        break;
    case State::Closing:
        if (socket_->state() != QAbstractSocket::UnconnectedState) {
            return;  // still closing; disconnected or the close timer follows
        }
        if (outcome_waits_for_queue()) {
            return;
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
    failure_cause_ = failure_of(close_cause(code, frame_unfinished_at_close_));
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
    drop_queue();
    failure_cause_ = std::move(cause);
    set_state(State::Closing);
    ping_timer_.stop();
    pong_watchdog_.stop();
    closing_by_us_ = true;
    socket_->abort();
    on_socket_gone_soon();
}

void WebSocketClient::close_connection()
{
    drop_queue();  // unread: never parsed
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
    if (socket_held_) {
        pong_due_on_release_ = true;
    } else if (!pong_watchdog_.isActive()) {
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
    if (!queue_.empty()) {
        watch_for_silence();  // what came is still being handled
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
             &close_timer_, &pause_timer_, &slice_timer_, &backlog_timer_, &frame_timer_ }) {
        timer->stop();
    }
    discard_socket();
    if (state_ != State::Ended) {
        set_state(State::Ended);
        Q_EMIT finished();
    }
}

}  // namespace monitor
