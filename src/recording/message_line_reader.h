#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

// The common line of a recording, exactly as the recorder writes it:
// {"at_ms": N, "text": "..."} with nothing else. Reading it here, without a
// JSON tree, takes a fraction of the time of the general reader; any line
// not in exactly that form, or one that JSON would refuse (a control byte,
// invalid UTF-8, a lone surrogate escape, a number with a leading zero),
// gives nullopt and goes to the general reader, which decides as before.
struct MessageLine {
    std::int64_t at_ms = 0;
    std::string text;
};

std::optional<MessageLine> read_message_line(std::string_view line);

}  // namespace recording
