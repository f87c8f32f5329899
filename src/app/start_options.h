#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace monitor {

// How the monitor starts, read from its command line. A trader's run takes
// none of it: the stream, its timings and every switch are the build's and
// the kept settings'. The rest is for the end-to-end tests and the
// measurement scripts, and hidden from --help.
struct StartOptions {
    // A loopback endpoint in place of the market stream's (a local simulator).
    std::optional<QUrl> stream_url;
    std::optional<std::chrono::milliseconds> ping_interval;
    std::optional<std::chrono::milliseconds> ping_timeout;
    std::optional<std::chrono::milliseconds> retry_pause;
    std::optional<std::chrono::milliseconds> silence_warning;
    std::optional<std::chrono::milliseconds> silence_timeout;
    // The status line and tables traced on stderr, the pool's addresses too.
    bool trace = false;
    bool trace_pool_addresses = false;
    // 提醒 on from the start, as a trader would switch it on from the menu.
    bool alerts_on = false;
    // The strict anti-rug preset, the filtered ranking and 提醒 on.
    bool strict_rule = false;
};

// What the command line asks for: a run, or an answer and an exit code.
struct StartReading {
    std::optional<StartOptions> run;
    int exit_code = 0;
    QString to_stdout;  // --help, --version
    QString to_stderr;  // a bad option, then the usage
};

// Reads `arguments` (the program's name first). A QCoreApplication must
// exist: the usage names the program and speaks its catalogue's language.
StartReading read_start_options(const QStringList& arguments);

}  // namespace monitor
