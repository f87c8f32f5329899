#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string>

namespace monitor {

class StreamOwner;

enum class StreamRoute { Ignored, NewTokens, UpdateTokens };

// The stream name of a message envelope: "c" when it is truthy (not null,
// false, zero or empty), else "stream" whatever it holds (null included), else
// an empty string.
nlohmann::json stream_name_of(const nlohmann::json& message);

// Where a parsed message goes. A message without "d" is ignored before its name
// is looked at. With "d", the name must be a string: null, a number, a boolean,
// an array or an object throws std::runtime_error, because the name cannot be
// searched for the stream words.
StreamRoute route_of(const nlohmann::json& message);

// Parses one message (UTF-8 bytes, binary frames included) and hands its "d" to
// the owner. Throws MessageRefused on JSON that does not parse or a message
// beyond the limits of bounded_message_parse.h, std::runtime_error on a top
// level that is not an object or a name that is not text, and passes on
// whatever the owner throws.
StreamRoute dispatch_stream_message(const QByteArray& utf8, StreamOwner& owner);

}  // namespace monitor
