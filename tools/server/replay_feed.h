#pragma once

#include "recording/recording_reader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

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
    ReplayFeed(ReplayOptions options, Send send, QObject* parent = nullptr);

    void start();
    bool done() const { return done_; }

private:
    void send_due();
    void read_next_message();
    void start_pass();
    void schedule();
    qint64 due_ms(const recording::RecordingEntry& entry) const;

    ReplayOptions options_;
    Send send_;
    recording::RecordingReader reader_;
    std::optional<recording::RecordingEntry> next_;
    std::int64_t first_at_ms_ = 0;
    QElapsedTimer pass_clock_;
    QTimer timer_;
    bool done_ = false;
};

}  // namespace simulator
