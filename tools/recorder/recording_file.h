#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace recorder {

// The one file the recorder writes: created with mode 0600, never an existing
// file unless overwriting is asked for, never through a symbolic link or onto
// anything but a regular file. Each line goes to the system as it is written,
// so a recording cut short is whole up to its last line; a line that cannot
// be written whole (a full disk) is taken back. A path ending in ".zst" is
// written through zstd, each line flushed as a block of one frame that is
// ended when the file is closed; a recording cut short reads up to its last
// flushed line.
class RecordingFile {
public:
    static std::optional<RecordingFile> create(const QString& path, bool overwrite, QString& error);

    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&&) = delete;
    RecordingFile(const RecordingFile&) = delete;
    ~RecordingFile();

    // False, with the reason in `error`, when the line could not be written
    // whole, or when the path no longer names this file (deleted or
    // replaced): a line then kept where nobody finds it is not kept.
    bool write_line(std::string_view line, QString& error);
    const QString& path() const { return path_; }

private:
    struct Compressor;
    RecordingFile(int descriptor, QString path);
    bool write_compressed(std::string_view line, bool end_frame, QString& error);
    bool write_whole(std::string_view line, QString& error);
    bool still_named_by_path(QString& error) const;

    int descriptor_ = -1;
    QString path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;  // of the whole lines written
    std::unique_ptr<Compressor> compressor_;
};

}  // namespace recorder
