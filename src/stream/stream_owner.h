#pragma once

#include "stream/stream_event.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace monitor {

// What the stream client needs of the window that owns it.
class StreamOwner {
public:
    virtual ~StreamOwner() = default;
    // Connecting, connected, failed: called at each step of the connection loop.
    virtual void handle_stream_event(const StreamEvent& event) = 0;
    // Both take over the "d" value of one routed message; they may throw,
    // which ends the connection like any other failure.
    virtual void handle_new_tokens(nlohmann::json tokens) = 0;
    virtual void handle_update_tokens(nlohmann::json tokens) = 0;
    // Each message the client is about to handle, exactly as received (a text
    // frame as its UTF-8), before it is parsed or refused. For owners that
    // keep the stream itself, such as the recorder; the window needs none.
    virtual void handle_raw_message(const QByteArray& bytes, bool is_text)
    {
        Q_UNUSED(bytes);
        Q_UNUSED(is_text);
    }
};

}  // namespace monitor
