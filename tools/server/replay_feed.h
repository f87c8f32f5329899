#pragma once

#include "recording/recording_reader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QTimer;

namespace simulator {

struct ReplayOptions {
    std::string path;  // checked as a recording before serving starts
    double speed = 1.0;  // recorded gaps are divided by it
    bool loop = false;  // start over after the last line
};

// One client's replay: the recorded texts in order, from the first line, each
// sent once its recorded gap (divided by the speed) has passed since the one
// before it. Event lines are skipped. Due times count from the start of the
// pass, so a late tick does not push back the rest of the recording.
class ReplayFeed : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const std::string& text)>;
    // Milliseconds from any fixed start; monotonic.
    using ElapsedClock = std::function<qint64()>;

    ReplayFeed(ReplayOptions options, Send send, QObject* parent = nullptr);
    ReplayFeed(ReplayOptions options, Send send, ElapsedClock clock, QObject* parent = nullptr);

    void start();
    bool done() const { return done_; }

private:
    void send_due();
    void read_next_message();
    void start_pass();
    void schedule();
    void stop(const QString& why);
    qint64 due_ms(const recording::RecordingEntry& entry) const;
    qint64 pass_elapsed_ms() const { return clock_() - pass_start_ms_; }

    ReplayOptions options_;
    Send send_;
    ElapsedClock clock_;
    QElapsedTimer steady_clock_;  // the clock unless one is given
    std::optional<recording::RecordingReader> reader_;
    std::optional<recording::RecordingEntry> next_;
    std::int64_t first_at_ms_ = 0;
    qint64 pass_start_ms_ = 0;
    QTimer* timer_;
    bool done_ = false;
};

}  // namespace simulator
