#pragma once

#include <QString>

#include <chrono>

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
    };

    Kind kind = Kind::Connecting;
    // Failed: the failure's message text, as raised where it arose.
    QString reason;
    // Failed: how long the client waits before its next attempt.
    std::chrono::milliseconds retry_pause { 0 };
    // Silent: how long no message has come. Failed: above zero when that
    // silence ended the connection; `reason` is then empty.
    std::chrono::milliseconds silence { 0 };

    static StreamEvent connecting() { return { Kind::Connecting, {}, {}, {} }; }
    static StreamEvent connected() { return { Kind::Connected, {}, {}, {} }; }
    static StreamEvent silent(std::chrono::milliseconds silence)
    {
        return { Kind::Silent, {}, {}, silence };
    }
    static StreamEvent resumed() { return { Kind::Resumed, {}, {}, {} }; }
    static StreamEvent failed(QString reason, std::chrono::milliseconds retry_pause)
    {
        return { Kind::Failed, std::move(reason), retry_pause, {} };
    }
    static StreamEvent failed_by_silence(
        std::chrono::milliseconds silence, std::chrono::milliseconds retry_pause)
    {
        return { Kind::Failed, {}, retry_pause, silence };
    }
};

}  // namespace monitor
