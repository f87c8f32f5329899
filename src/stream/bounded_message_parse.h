#pragma once

#include <cstddef>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace monitor {

// What one incoming message may cost. Real batches are tens of kilobytes, a
// few thousand values and records two levels deep inside "d"; the limits stand
// far above that and bound the memory and the stack of the worst message.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 1024 * 1024;
inline constexpr int MAX_MESSAGE_NESTING = 64;
inline constexpr std::size_t MAX_MESSAGE_VALUES = 100'000;

// A message refused before it was fully parsed; it fails the connection like
// JSON that does not parse.
struct MessageRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses one message while enforcing the limits above: throws MessageRefused
// for a message that is too long, nested too deeply or holds too many values
// (arrays, objects, texts, numbers, booleans and nulls alike), and nlohmann's
// parse_error or out_of_range (a number beyond the double range) for JSON that
// does not parse. Nothing is ever built deeper than MAX_MESSAGE_NESTING, so
// whatever later copies, destroys or prints the value recurses a bounded depth.
nlohmann::json parse_bounded_message(const char* first, std::size_t size);

}  // namespace monitor
