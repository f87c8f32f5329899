#pragma once

#include <QAbstractSocket>
#include <QString>

#include <chrono>
#include <cstddef>

namespace monitor {

// What ended a connection, as the client saw it. The owner words it; the
// client only tells what happened.
struct ConnectionFailure {
    enum class Cause {
        Raised,  // a failure raised while handling a message; `reason` is its text
        SocketError,  // the socket reported `socket_error` (host, refusal, TLS...)
        OpenTimedOut,  // not open within `waited`
        SendFailed,  // a subscription could not be sent
        ConnectionLost,  // ended without a closing handshake
        ClosedByServer,  // a close frame with `close_code`; `qt_text` is its reason
        ReadTimedOut,  // the socket gave up on a frame that stopped half-way
        MessageTooBig,  // the socket refused a message over its size cap
        PingUnanswered,  // no answer to a keep-alive ping within `waited`
        Silence,  // no message for `waited`
    };

    Cause cause = Cause::Raised;
    // SocketError, and ConnectionLost when the socket named one.
    QAbstractSocket::SocketError socket_error = QAbstractSocket::UnknownSocketError;
    int close_code = 0;
    // Qt's own words (its error string), or the server's close reason.
    QString qt_text;
    std::chrono::milliseconds waited { 0 };
};

// What the stream client tells its owner about its connection. The client
// knows the wire; the words the user reads are the owner's.
struct StreamEvent {
    enum class Kind {
        Connecting,  // an attempt begins
        Connected,  // both subscriptions are sent
        Silent,  // connected, but no message for `silence`
        Resumed,  // a message came after a silence was reported
        Failed,  // the connection is closed after a failure; a pause follows
        Backlogged,  // received messages wait beyond the queue's bound
        BacklogCleared,  // the queue is back within its bound
    };

    Kind kind = Kind::Connecting;
    // Failed: the client's own account of the failure, in English, as raised
    // where it arose (what the recorder writes).
    QString reason;
    // Failed: how long the client waits before its next attempt.
    std::chrono::milliseconds retry_pause { 0 };
    // Silent: how long no message has come. Failed: above zero when that
    // silence ended the connection; `reason` is then empty.
    std::chrono::milliseconds silence { 0 };
    // Backlogged: how many received messages wait to be handled.
    std::size_t waiting = 0;
    // Failed: what happened, for the owner's words.
    ConnectionFailure failure {};

    static StreamEvent connecting() { return { Kind::Connecting, {}, {}, {}, 0 }; }
    static StreamEvent connected() { return { Kind::Connected, {}, {}, {}, 0 }; }
    static StreamEvent silent(std::chrono::milliseconds silence)
    {
        return { Kind::Silent, {}, {}, silence, 0 };
    }
    static StreamEvent resumed() { return { Kind::Resumed, {}, {}, {}, 0 }; }
    static StreamEvent backlogged(std::size_t waiting)
    {
        return { Kind::Backlogged, {}, {}, {}, waiting };
    }
    static StreamEvent backlog_cleared() { return { Kind::BacklogCleared, {}, {}, {}, 0 }; }
    static StreamEvent failed(QString reason, std::chrono::milliseconds retry_pause)
    {
        return { Kind::Failed, std::move(reason), retry_pause, {}, 0 };
    }
    static StreamEvent failed(
        ConnectionFailure failure, QString reason, std::chrono::milliseconds retry_pause)
    {
        return { Kind::Failed, std::move(reason), retry_pause, {}, 0, std::move(failure) };
    }
    static StreamEvent failed_by_silence(
        std::chrono::milliseconds silence, std::chrono::milliseconds retry_pause)
    {
        ConnectionFailure failure;
        failure.cause = ConnectionFailure::Cause::Silence;
        failure.waited = silence;
        return { Kind::Failed, {}, retry_pause, silence, 0, failure };
    }
};

}  // namespace monitor
