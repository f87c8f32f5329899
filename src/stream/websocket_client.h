#pragma once

#include "stream/stream_event.h"
#include "stream/stream_settings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <optional>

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

    QTimer open_timer_;
    QTimer ping_timer_;
    QTimer pong_watchdog_;
    // Restarted by every message; first the warning, then the time-out.
    QTimer silence_timer_;
    QTimer close_timer_;
    QTimer pause_timer_;
};

}  // namespace monitor
