#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace recorder {

// The one file the recorder writes: created with mode 0600, never an existing
// file unless overwriting is asked for, never through a symbolic link or onto
// anything but a regular file. Each line goes to the system as it is written,
// so a recording cut short is whole up to its last line.
class RecordingFile {
public:
    static std::optional<RecordingFile> create(const QString& path, bool overwrite, QString& error);

    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&&) = delete;
    RecordingFile(const RecordingFile&) = delete;
    ~RecordingFile();

    // False, with the reason in `error`, when the line could not be written whole.
    bool write_line(std::string_view line, QString& error);
    const QString& path() const { return path_; }

private:
    RecordingFile(int descriptor, QString path);

    int descriptor_ = -1;
    QString path_;
};

}  // namespace recorder
