#pragma once

#include <nlohmann/json.hpp>

// Which stream a parsed message belongs to. No Qt: the backtest routes
// recorded messages through the very same words.
namespace monitor {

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

}  // namespace monitor
