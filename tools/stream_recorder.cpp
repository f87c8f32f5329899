// stream-recorder --out FILE [--minutes N] [--url URL] [--force]   (--help)
// Keeps the market stream as JSON Lines: a first line with the wall-clock
// start, each message as received with the milliseconds since the recording
// started, and a line for each reconnect; through zstd when FILE ends in .zst.
// Ends after N minutes or on Ctrl+C, SIGTERM or SIGHUP with one summary line
// on stderr, and with exit status 1 at the first line it cannot keep (a write
// that fails, or a file deleted or replaced while recording).

#include "recorder/stream_recorder.h"
#include "recorder/recorder_options.h"
#include "recorder/recording_file.h"
#include "recording/recording_lines.h"
#include "shared/termination_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

void note(const QString& text)
{
    std::fprintf(stderr, "stream-recorder: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char* argv[])
{
    using namespace recorder;
    monitor::ignore_broken_pipe();
    // A file-size limit (ulimit -f) then fails the write with EFBIG, which
    // is reported, instead of killing the recorder without its summary.
    ::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<RecorderOptions> options
        = parse_recorder_options(QCoreApplication::arguments(), error);
    if (!options) {
        if (error.isEmpty())
            return 0;  // --help
        note(error);
        std::fputs(
            "usage: stream-recorder --out FILE [--minutes N] [--url URL] [--force]\n", stderr);
        return 2;
    }
    std::optional<RecordingFile> file = RecordingFile::create(options->out, options->force, error);
    if (!file) {
        note(error);
        return 1;
    }

    // The first line: when the recording started, so that a backtest's ages
    // and times are the market's.
    const auto wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                             .count();
    if (!file->write_line(recording::start_line(wall_ms), error)) {
        note(error);
        return 1;
    }
    QElapsedTimer since_start;
    since_start.start();
    monitor::StreamSettings settings;
    settings.url = options->url;
    StreamRecorder stream_recorder(
        std::move(*file), settings, [&since_start] { return since_start.elapsed(); });

    // A closed terminal (SIGHUP) ends it as Ctrl+C does, with its summary.
    monitor::TerminationSignals termination({ SIGINT, SIGTERM, SIGHUP });
    QObject::connect(&termination, &monitor::TerminationSignals::termination_requested,
        &stream_recorder, &StreamRecorder::finish);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &stream_recorder, &StreamRecorder::finish);
    if (options->duration)
        deadline.start(*options->duration);
    QObject::connect(&stream_recorder, &StreamRecorder::finished, &app, &QCoreApplication::quit);

    note(QStringLiteral("recording %1 into %2").arg(options->url.toString(), options->out));
    stream_recorder.start();
    app.exec();
    note(stream_recorder.summary() + QStringLiteral(" in ") + options->out);
    return stream_recorder.write_failed() ? 1 : 0;
}
