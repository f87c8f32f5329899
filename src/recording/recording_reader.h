#pragma once

#include "recording/bounded_line_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace recording {

// The longest line a recording may hold: twice the monitor's 1 MiB message
// limit. Escaping doubles at most the quotes and backslashes of a message, so
// only a message of about 1 MiB made of little else makes a longer line.
inline constexpr std::size_t MAX_LINE_BYTES = 2 * 1024 * 1024;
// Above this a millisecond count no longer fits a double exactly.
inline constexpr std::int64_t MAX_AT_MS = std::int64_t(1) << 53;

// What makes the file no recording: a file that is not a regular one (line
// 0), or a line that is longer than MAX_LINE_BYTES, not JSON, not an object,
// without an "at_ms" that is a whole number of milliseconds from 0 to
// MAX_AT_MS, without "text" or "event", or with an "at_ms" below the line
// before. A file without a single newline is no recording unless its one
// line is.
struct RecordingError : std::runtime_error {
    RecordingError(std::int64_t line, const std::string& what)
        : std::runtime_error(what)
        , line(line)
    {
    }
    std::int64_t line;  // from 1; 0 for the file as a whole
};

struct RecordingEntry {
    std::int64_t line = 0;
    std::int64_t at_ms = 0;
    // A message carries its text; an event line carries only its name.
    std::optional<std::string> text;
    std::string event;
    // A start line's wall-clock time, in milliseconds since the epoch.
    std::optional<std::int64_t> wall_ms;
};

// Reads a recording line by line, so that a day of the stream never has to
// fit in memory. A last line without its newline that does not parse, after
// at least one whole line, is the mark of a recording cut short while it was
// written: it ends the recording.
class RecordingReader {
public:
    // Throws RecordingError (line 0) for a file that is not a regular one,
    // std::runtime_error for one that cannot be opened.
    explicit RecordingReader(const std::string& path);

    // The next line; nullopt at the end. Throws RecordingError, and
    // std::runtime_error when the file cannot be read.
    std::optional<RecordingEntry> next();
    // Back to the first line.
    void rewind();
    bool ended_cut_short() const { return cut_short_; }
    std::uint64_t file_bytes_read() const { return lines_.file_bytes_read(); }
    std::uint64_t file_size() const { return lines_.file_size(); }

private:
    BoundedLineReader lines_;
    std::int64_t line_ = 0;
    std::int64_t last_at_ms_ = 0;
    bool cut_short_ = false;
};

struct RecordingSummary {
    std::int64_t messages = 0;
    std::int64_t events = 0;
    std::int64_t span_ms = 0;  // from the first message to the last
    bool cut_short = false;
};

// Reads the whole file once. Throws RecordingError when the file is no
// recording and std::runtime_error when it cannot be read.
RecordingSummary check_recording(const std::string& path);

}  // namespace recording
