#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One line of a stream recording (JSON Lines), for the recorder that writes it
// and the simulator that replays it. A line is a message as received or an
// event; "at_ms" is the time since the recording started.
namespace recording {

inline constexpr char AT_MS_KEY[] = "at_ms";
inline constexpr char TEXT_KEY[] = "text";
inline constexpr char EVENT_KEY[] = "event";
inline constexpr char REASON_KEY[] = "reason";
inline constexpr char SIZE_KEY[] = "size";
inline constexpr char WALL_MS_KEY[] = "wall_ms";

// The first line of a recording: the wall-clock time (milliseconds since the
// epoch) at which it started, so that a backtest's ages and times are true.
inline constexpr char START_EVENT[] = "start";

// The client failed or the server closed, and the recorder connects again.
inline constexpr char RECONNECT_EVENT[] = "reconnect";
// A message above the monitor's size limit: its size is kept, not its text.
inline constexpr char OVERSIZED_EVENT[] = "oversized";
// A binary frame: the service sends text; its size is kept, not its bytes.
inline constexpr char BINARY_EVENT[] = "binary";

// Each returns one line, its newline included. The text is kept exactly:
// JSON escapes are the only change, and reading the line gives it back.
std::string start_line(std::int64_t wall_ms);
std::string message_line(std::int64_t at_ms, std::string_view text);
std::string reconnect_line(std::int64_t at_ms, std::string_view reason);
std::string sized_event_line(std::int64_t at_ms, std::string_view event, std::uint64_t size);

}  // namespace recording
