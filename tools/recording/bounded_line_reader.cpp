#include "recording/bounded_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace recording {

namespace {

constexpr std::size_t READ_SIZE = 64 * 1024;

std::runtime_error system_failure(const char* what, const std::string& path)
{
    return std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

bool names_regular_file(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        throw system_failure("cannot read", path);
    return S_ISREG(status.st_mode);
}

}  // namespace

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
}

BoundedLineReader::~BoundedLineReader()
{
    ::close(descriptor_);
}

bool BoundedLineReader::fill_buffer()
{
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw system_failure("cannot read", path_);
        buffer_start_ = 0;
        buffer_end_ = std::size_t(got);
        return got > 0;
    }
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
        if (line.size() + taken > max_line_bytes_)
            return Status::TooLong;
        line.append(start, taken);
        buffer_start_ += taken;
        if (newline != end) {
            ++buffer_start_;
            return Status::Line;
        }
    }
}

void BoundedLineReader::rewind()
{
    if (::lseek(descriptor_, 0, SEEK_SET) != 0)
        throw system_failure("cannot read", path_);
    buffer_start_ = buffer_end_ = 0;
}

}  // namespace recording
