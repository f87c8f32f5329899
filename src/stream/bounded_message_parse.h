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

// Longest part of the JSON reader's own failure text that is kept: the
// reader quotes the token it failed on, which may be a megabyte long.
inline constexpr std::size_t MAX_PARSE_FAILURE_TEXT = 200;

// A message that does not parse or goes beyond the limits above; it fails
// the connection.
struct MessageRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses one message while enforcing the limits above. Throws MessageRefused
// for a message that is too long, nested too deeply, holds too many values
// (arrays, objects, texts, numbers, booleans and nulls alike), or does not
// parse (the reader's text, such as "parse error ..." or "number overflow ..."
// for a number beyond the double range, cut to MAX_PARSE_FAILURE_TEXT bytes).
// The limits are checked while the tree is built, in one pass over the text.
// Nothing is ever built deeper than MAX_MESSAGE_NESTING, so whatever later
// copies, destroys or prints the value recurses a bounded depth. A lone
// surrogate escape in a text decodes to U+FFFD instead of failing the message.
nlohmann::json parse_bounded_message(const char* first, std::size_t size);

}  // namespace monitor
