#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace recorder {

struct RecorderOptions {
    QString out;
    QUrl url;  // the monitor's endpoint unless --url is given
    std::optional<std::chrono::milliseconds> duration;  // none: until Ctrl+C or SIGTERM
    bool force = false;
};

// Reads the command line. On a mistake, returns nullopt and says why in
// `error`; with --help, returns nullopt and leaves `error` empty after
// printing the help on stdout.
std::optional<RecorderOptions> parse_recorder_options(const QStringList& arguments, QString& error);

}  // namespace recorder
