#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace recording {

struct NotRegularFile : std::exception {
    const char* what() const noexcept override { return "not a regular file"; }
};

// The lines of a regular file, read through a buffer of its own with a bound
// on a line's length, so that neither a long file nor a file of one endless
// line has to fit in memory. Anything but a regular file (after following
// links) is refused before a byte of it is read: a FIFO would hold the open
// until a writer came, a device such as /dev/zero never ends.
class BoundedLineReader {
public:
    enum class Status {
        Line,  // a whole line, its newline left off
        LastLineWithoutNewline,
        End,
        TooLong,  // the line went past the bound; what follows is unread
    };

    // Throws NotRegularFile, or std::runtime_error when the file cannot be opened.
    BoundedLineReader(const std::string& path, std::size_t max_line_bytes);
    BoundedLineReader(const BoundedLineReader&) = delete;
    BoundedLineReader& operator=(const BoundedLineReader&) = delete;
    ~BoundedLineReader();

    // Throws std::runtime_error when the file cannot be read.
    Status next(std::string& line);
    // Back to the first line.
    void rewind();

private:
    bool fill_buffer();

    int descriptor_ = -1;
    std::string path_;
    std::size_t max_line_bytes_;
    std::vector<char> buffer_;
    std::size_t buffer_start_ = 0;
    std::size_t buffer_end_ = 0;
};

}  // namespace recording
