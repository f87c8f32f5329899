#include "recording/recording_lines.h"

#include <nlohmann/json.hpp>

namespace recording {

namespace {

// Text frames arrive as valid UTF-8; a stray invalid byte is replaced rather
// than failing the whole recording.
std::string quoted(std::string_view text)
{
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string line_start(std::int64_t at_ms)
{
    return std::string("{\"") + AT_MS_KEY + "\": " + std::to_string(at_ms) + ", \"";
}

}  // namespace

std::string start_line(std::int64_t wall_ms)
{
    return line_start(0) + EVENT_KEY + "\": " + quoted(START_EVENT) + ", \"" + WALL_MS_KEY
        + "\": " + std::to_string(wall_ms) + "}\n";
}

std::string message_line(std::int64_t at_ms, std::string_view text)
{
    return line_start(at_ms) + TEXT_KEY + "\": " + quoted(text) + "}\n";
}

std::string reconnect_line(std::int64_t at_ms, std::string_view reason)
{
    return line_start(at_ms) + EVENT_KEY + "\": " + quoted(RECONNECT_EVENT) + ", \"" + REASON_KEY
        + "\": " + quoted(reason) + "}\n";
}

std::string sized_event_line(std::int64_t at_ms, std::string_view event, std::uint64_t size)
{
    return line_start(at_ms) + EVENT_KEY + "\": " + quoted(event) + ", \"" + SIZE_KEY
        + "\": " + std::to_string(size) + "}\n";
}

}  // namespace recording
