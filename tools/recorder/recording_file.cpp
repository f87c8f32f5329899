#include "recorder/recording_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

namespace recorder {

namespace {

QString system_error(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

}  // namespace

struct RecordingFile::Compressor {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::string out;

    Compressor() { ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3); }
    ~Compressor() { ZSTD_freeCCtx(context); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

std::optional<RecordingFile> RecordingFile::create(
    const QString& path, bool overwrite, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO given by mistake must not hang the open.
    const int flags
        = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (overwrite ? O_TRUNC : O_EXCL);
    const int descriptor = ::open(name.constData(), flags, 0600);
    if (descriptor < 0) {
        const int reason = errno;
        error = QStringLiteral("cannot create %1: %2").arg(path, system_error(reason));
        if (reason == EEXIST)
            error += QStringLiteral(" (--force overwrites it)");
        return std::nullopt;
    }
    RecordingFile file(descriptor, path);
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = QStringLiteral("cannot record into %1: not a regular file").arg(path);
        return std::nullopt;
    }
    file.device_ = status.st_dev;
    file.inode_ = status.st_ino;
    if (path.endsWith(QStringLiteral(".zst")))
        file.compressor_ = std::make_unique<Compressor>();
    // An overwritten file keeps its old mode otherwise.
    if (::fchmod(descriptor, 0600) != 0 || ::fcntl(descriptor, F_SETFL, 0) != 0) {
        error = QStringLiteral("cannot set up %1: %2").arg(path, system_error(errno));
        return std::nullopt;
    }
    return file;
}

RecordingFile::RecordingFile(int descriptor, QString path)
    : descriptor_(descriptor)
    , path_(std::move(path))
{
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : descriptor_(other.descriptor_)
    , path_(std::move(other.path_))
    , device_(other.device_)
    , inode_(other.inode_)
    , size_(other.size_)
    , compressor_(std::move(other.compressor_))
{
    other.descriptor_ = -1;
}

RecordingFile::~RecordingFile()
{
    if (descriptor_ < 0)
        return;
    if (compressor_) {
        QString ignored;
        write_compressed({}, true, ignored);
    }
    ::close(descriptor_);
}

bool RecordingFile::write_compressed(std::string_view line, bool end_frame, QString& error)
{
    Compressor& zstd = *compressor_;
    zstd.out.resize(ZSTD_compressBound(line.size()) + ZSTD_CStreamOutSize());
    ZSTD_inBuffer in { line.data(), line.size(), 0 };
    ZSTD_outBuffer out { zstd.out.data(), zstd.out.size(), 0 };
    std::size_t left = 0;
    do {
        left = ZSTD_compressStream2(zstd.context, &out, &in, end_frame ? ZSTD_e_end : ZSTD_e_flush);
        if (ZSTD_isError(left)) {
            error = QStringLiteral("cannot compress into %1: %2")
                        .arg(path_, QString::fromUtf8(ZSTD_getErrorName(left)));
            return false;
        }
        if (left != 0 && out.pos == out.size) {
            zstd.out.resize(zstd.out.size() * 2);
            out.dst = zstd.out.data();
            out.size = zstd.out.size();
        }
    } while (left != 0);
    if (!write_whole(std::string_view(zstd.out.data(), out.pos), error))
        return false;
    size_ += off_t(out.pos);
    return true;
}

bool RecordingFile::write_line(std::string_view line, QString& error)
{
    const off_t before = size_;
    const bool written
        = compressor_ ? write_compressed(line, false, error) : write_whole(line, error);
    if (!written) {
        // What went of the line is taken back, so the file ends with a whole line.
        [[maybe_unused]] const int truncated = ::ftruncate(descriptor_, before);
        return false;
    }
    if (!compressor_)
        size_ += off_t(line.size());
    return still_named_by_path(error);
}

bool RecordingFile::write_whole(std::string_view line, QString& error)
{
    while (!line.empty()) {
        const ssize_t written = ::write(descriptor_, line.data(), line.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = QStringLiteral("cannot write to %1: %2")
                        .arg(path_, system_error(written < 0 ? errno : EIO));
            return false;
        }
        line.remove_prefix(std::size_t(written));
    }
    return true;
}

bool RecordingFile::still_named_by_path(QString& error) const
{
    struct stat opened { };
    struct stat named { };
    const bool same = ::fstat(descriptor_, &opened) == 0 && opened.st_nlink > 0
        && ::stat(QFile::encodeName(path_).constData(), &named) == 0 && named.st_dev == device_
        && named.st_ino == inode_;
    if (!same)
        error
            = QStringLiteral("%1 is no longer the file being recorded: it was deleted or replaced")
                  .arg(path_);
    return same;
}

}  // namespace recorder
