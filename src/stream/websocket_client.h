#pragma once

#include "stream/held_share.h"
#include "stream/message_queue.h"
#include "stream/stream_event.h"
#include "stream/stream_settings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QAbstractSocket;
class QWebSocket;

namespace monitor {

class StreamOwner;

// Keeps one WebSocket connection to the market stream, subscribes to the two
// token streams on every connection, hands each batch to the owner and
// reconnects after a pause whenever a connection fails. Runs on the Qt event
// loop as a state machine: every wait is a state, driven by socket signals and
// timers, so store calls always run to completion between two waits.
class WebSocketClient : public QObject {
    Q_OBJECT
public:
    enum class State { Created, Connecting, Subscribing, Receiving, Closing, Pause, Ended };
    Q_ENUM(State)

    explicit WebSocketClient(
        StreamOwner& monitor, StreamSettings settings = {}, QObject* parent = nullptr);
    ~WebSocketClient() override;

    // Starts the connection loop and returns at once. Only the first call counts.
    void run();
    // Lets the client end at the next message or before the next attempt;
    // interrupts no wait.
    void stop();
    // Ends the client at the wait it is in. An open connection is closed on the
    // way (Closing, then Ended); otherwise Ended at once. No status text.
    void cancel();

    bool running() const { return running_; }
    State state() const { return state_; }
    bool is_finished() const { return state_ == State::Ended; }
    // Received messages not yet handled, and their bytes.
    std::size_t queued_messages() const { return queue_.size(); }
    qint64 queued_message_bytes() const { return queue_.bytes(); }
    // Whether the socket is left unread because the queue is full.
    bool socket_held() const { return socket_held_; }

Q_SIGNALS:
    void state_changed(monitor::WebSocketClient::State state);
    void finished();

private:
    void set_state(State state);
    void start_attempt();
    void open_socket();
    void discard_socket();
    void on_connected();
    void on_message(const QByteArray& utf8, bool is_text);
    void handle_queued_messages();
    bool handle_message(const MessageQueue::Message& message);
    bool may_handle_queue() const;
    void after_slice();
    void stop_reading();
    void drop_queue();
    bool outcome_waits_for_queue();
    QAbstractSocket* transport() const;
    void fit_read_buffer();
    bool hold_socket();
    void release_socket();
    bool frame_unfinished() const;
    void watch_frame();
    void on_frame_timeout();
    void watch_backlog();
    bool held_most_of_the_window();
    void on_backlog();
    void on_about_to_close();
    void on_socket_gone_soon();
    void on_socket_gone();
    QString end_of_connection_failure() const;
    void judge_close_by_other_side();
    void fail(const QString& reason, ConnectionFailure cause = {});
    void fail_and_abort(const QString& reason, ConnectionFailure cause);
    void close_connection();
    void after_close();
    void send_ping();
    void watch_for_silence();
    void on_silence();
    void end();

    StreamOwner& monitor_;
    const StreamSettings settings_;
    QSslConfiguration tls_;
    bool running_ = true;
    bool cancel_requested_ = false;
    State state_ = State::Created;

    // One fresh socket per attempt, so no close code or error of an earlier
    // connection can leak into the judgement of this one.
    QWebSocket* socket_ = nullptr;
    quint64 attempt_ = 0;
    bool closing_by_us_ = false;
    bool closed_by_other_side_ = false;
    bool outcome_pending_ = false;
    std::optional<QString> failure_;
    // What `failure_` tells, for the owner's words.
    ConnectionFailure failure_cause_;
    // The silence that ended this connection, if it was the silence.
    std::optional<std::chrono::milliseconds> failed_by_silence_;
    bool silence_reported_ = false;

    const std::shared_ptr<const Clock> work_clock_;
    MessageQueue queue_;
    // The socket went while messages were queued: its outcome is judged once
    // they are handled.
    bool outcome_waits_for_queue_ = false;
    bool socket_held_ = false;
    // A pong was awaited when the socket was held; it waits behind the data.
    bool pong_due_on_release_ = false;
    bool backlog_reported_ = false;
    HeldShare held_share_;
    // A message whose last frame has not come yet.
    bool message_unfinished_ = false;
    // Whether a frame was left unfinished when the socket began to close:
    // a close frame from the server comes only between frames.
    bool frame_unfinished_at_close_ = false;

    QTimer open_timer_;
    QTimer ping_timer_;
    QTimer pong_watchdog_;
    // Restarted by every message; first the warning, then the time-out.
    QTimer silence_timer_;
    QTimer close_timer_;
    QTimer pause_timer_;
    // Zero-interval: the next slice of queued messages, after the loop has run.
    QTimer slice_timer_;
    QTimer backlog_timer_;
    // Runs while a frame has begun and not finished.
    QTimer frame_timer_;
};

}  // namespace monitor
