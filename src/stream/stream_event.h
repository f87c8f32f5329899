#pragma once

#include <QString>

#include <chrono>
#include <cstddef>

namespace monitor {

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
    // Failed: the failure's message text, as raised where it arose.
    QString reason;
    // Failed: how long the client waits before its next attempt.
    std::chrono::milliseconds retry_pause { 0 };
    // Silent: how long no message has come. Failed: above zero when that
    // silence ended the connection; `reason` is then empty.
    std::chrono::milliseconds silence { 0 };
    // Backlogged: how many received messages wait to be handled.
    std::size_t waiting = 0;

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
    static StreamEvent failed_by_silence(
        std::chrono::milliseconds silence, std::chrono::milliseconds retry_pause)
    {
        return { Kind::Failed, {}, retry_pause, silence, 0 };
    }
};

}  // namespace monitor
