#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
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
// until a writer came, a device such as /dev/zero never ends. A file whose
// name ends in ".zst" is read through zstd: its lines are those of the text
// it holds.
class BoundedLineReader {
public:
    enum class Status {
        Line,  // a whole line, its newline left off
        LastLineWithoutNewline,
        End,
        TooLong,  // the line went past the bound; the rest of it is passed over
    };

    // Throws NotRegularFile, or std::runtime_error when the file cannot be opened.
    BoundedLineReader(const std::string& path, std::size_t max_line_bytes);
    BoundedLineReader(const BoundedLineReader&) = delete;
    BoundedLineReader& operator=(const BoundedLineReader&) = delete;
    ~BoundedLineReader();

    // Throws std::runtime_error when the file cannot be read (or, compressed,
    // does not decompress).
    Status next(std::string& line);
    // Back to the first line.
    void rewind();

    // Bytes of the file read so far (compressed bytes for a ".zst" file) and
    // its size when opened: the reader's progress.
    std::uint64_t file_bytes_read() const { return file_bytes_read_; }
    std::uint64_t file_size() const { return file_size_; }
    bool compressed() const { return decompressor_ != nullptr; }

private:
    struct Decompressor;
    bool fill_buffer();
    bool fill_decompressed();
    std::size_t read_file(char* into, std::size_t size);
    void skip_rest_of_line();

    int descriptor_ = -1;
    std::string path_;
    std::size_t max_line_bytes_;
    std::vector<char> buffer_;
    std::size_t buffer_start_ = 0;
    std::size_t buffer_end_ = 0;
    std::uint64_t file_bytes_read_ = 0;
    std::uint64_t file_size_ = 0;
    std::unique_ptr<Decompressor> decompressor_;
};

}  // namespace recording
