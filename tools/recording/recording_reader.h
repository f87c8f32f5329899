#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace recording {

// A line that makes the file no recording: not JSON, not an object, no
// "at_ms" that is a whole number of milliseconds, no "text" or "event", or an
// "at_ms" below the line before.
struct RecordingError : std::runtime_error {
    RecordingError(std::int64_t line, const std::string& what)
        : std::runtime_error(what)
        , line(line)
    {
    }
    std::int64_t line;  // from 1
};

struct RecordingEntry {
    std::int64_t line = 0;
    std::int64_t at_ms = 0;
    // A message carries its text; an event line carries only its name.
    std::optional<std::string> text;
    std::string event;
};

// Reads a recording line by line, so that a day of the stream never has to
// fit in memory. A last line without its newline that does not parse is the
// mark of a recording cut short while it was written: it ends the recording.
class RecordingReader {
public:
    explicit RecordingReader(const std::string& path);

    bool is_open() const { return file_.is_open(); }
    // The next line; nullopt at the end. Throws RecordingError.
    std::optional<RecordingEntry> next();
    // Back to the first line.
    void rewind();
    bool ended_cut_short() const { return cut_short_; }

private:
    std::ifstream file_;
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

// Reads the whole file once. Throws RecordingError on the first bad line and
// std::runtime_error when the file cannot be read.
RecordingSummary check_recording(const std::string& path);

}  // namespace recording
