#pragma once

#include <QByteArray>

#include "stream/stream_route.h"

#include <nlohmann/json.hpp>

#include <string>

namespace monitor {

class StreamOwner;

// Parses one message (UTF-8 bytes, binary frames included) and hands its "d" to
// the owner. Throws MessageRefused on JSON that does not parse or a message
// beyond the limits of bounded_message_parse.h, std::runtime_error on a top
// level that is not an object or a name that is not text, and passes on
// whatever the owner throws.
StreamRoute dispatch_stream_message(const QByteArray& utf8, StreamOwner& owner);

}  // namespace monitor
