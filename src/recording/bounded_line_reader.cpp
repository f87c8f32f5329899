#include "recording/bounded_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

namespace recording {

namespace {

constexpr std::size_t READ_SIZE = 64 * 1024;

std::runtime_error system_failure(const char* what, const std::string& path)
{
    return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

bool names_compressed_file(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

bool names_regular_file(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        throw system_failure("cannot read", path);
    return S_ISREG(status.st_mode);
}

}  // namespace

// The compressed bytes as read, and zstd's stream state over them.
struct BoundedLineReader::Decompressor {
    ZSTD_DStream* stream = ZSTD_createDStream();
    std::vector<char> input = std::vector<char>(ZSTD_DStreamInSize());
    ZSTD_inBuffer in { input.data(), 0, 0 };
    bool file_ended = false;
    std::size_t last_result = 0;

    Decompressor() { reset(); }
    ~Decompressor() { ZSTD_freeDStream(stream); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    void reset()
    {
        ZSTD_DCtx_reset(stream, ZSTD_reset_session_only);
        in = { input.data(), 0, 0 };
        file_ended = false;
        last_result = 0;
    }
};

BoundedLineReader::BoundedLineReader(const std::string& path, std::size_t max_line_bytes)
    : path_(path)
    , max_line_bytes_(max_line_bytes)
    , buffer_(READ_SIZE)
{
    if (!names_regular_file(path))
        throw NotRegularFile();
    // Non-blocking, and the type checked again on what was opened: the path
    // may have changed since the look above.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0)
        throw system_failure("cannot read", path);
    struct stat status { };
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        throw NotRegularFile();
    }
    file_size_ = std::uint64_t(status.st_size);
    if (names_compressed_file(path)) {
        decompressor_ = std::make_unique<Decompressor>();
        buffer_.resize(ZSTD_DStreamOutSize());
    }
}

BoundedLineReader::~BoundedLineReader()
{
    ::close(descriptor_);
}

std::size_t BoundedLineReader::read_file(char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(descriptor_, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw system_failure("cannot read", path_);
        file_bytes_read_ += std::uint64_t(got);
        return std::size_t(got);
    }
}

bool BoundedLineReader::fill_buffer()
{
    if (decompressor_)
        return fill_decompressed();
    buffer_start_ = 0;
    buffer_end_ = read_file(buffer_.data(), buffer_.size());
    return buffer_end_ > 0;
}

// Decompresses until some text came out or the file ended; a file that holds
// no zstd frame cannot be read.
bool BoundedLineReader::fill_decompressed()
{
    Decompressor& zstd = *decompressor_;
    ZSTD_outBuffer out { buffer_.data(), buffer_.size(), 0 };
    while (out.pos == 0) {
        if (zstd.in.pos == zstd.in.size && !zstd.file_ended) {
            zstd.in.size = read_file(zstd.input.data(), zstd.input.size());
            zstd.in.pos = 0;
            zstd.file_ended = zstd.in.size == 0;
        }
        // A frame the writer had not ended (a recording cut short) ends
        // with its last whole block.
        if (zstd.in.pos == zstd.in.size && zstd.file_ended)
            break;
        zstd.last_result = ZSTD_decompressStream(zstd.stream, &out, &zstd.in);
        if (ZSTD_isError(zstd.last_result))
            throw std::runtime_error(
                "cannot read " + path_ + ": " + ZSTD_getErrorName(zstd.last_result));
    }
    buffer_start_ = 0;
    buffer_end_ = out.pos;
    return buffer_end_ > 0;
}

BoundedLineReader::Status BoundedLineReader::next(std::string& line)
{
    line.clear();
    for (;;) {
        if (buffer_start_ == buffer_end_ && !fill_buffer())
            return line.empty() ? Status::End : Status::LastLineWithoutNewline;
        const char* start = buffer_.data() + buffer_start_;
        const char* end = buffer_.data() + buffer_end_;
        const char* newline = std::find(start, end, '\n');
        const std::size_t taken = std::size_t(newline - start);
        if (line.size() + taken > max_line_bytes_) {
            buffer_start_ += taken;
            skip_rest_of_line();
            return Status::TooLong;
        }
        line.append(start, taken);
        buffer_start_ += taken;
        if (newline != end) {
            ++buffer_start_;
            return Status::Line;
        }
    }
}

void BoundedLineReader::skip_rest_of_line()
{
    for (;;) {
        if (buffer_start_ == buffer_end_ && !fill_buffer())
            return;
        const char* start = buffer_.data() + buffer_start_;
        const char* end = buffer_.data() + buffer_end_;
        const char* newline = std::find(start, end, '\n');
        buffer_start_ += std::size_t(newline - start);
        if (newline != end) {
            ++buffer_start_;
            return;
        }
    }
}

void BoundedLineReader::rewind()
{
    if (::lseek(descriptor_, 0, SEEK_SET) != 0)
        throw system_failure("cannot read", path_);
    buffer_start_ = buffer_end_ = 0;
    file_bytes_read_ = 0;
    if (decompressor_)
        decompressor_->reset();
}

}  // namespace recording
