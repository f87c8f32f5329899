#pragma once

#include "recorder/recording_file.h"
#include "stream/stream_owner.h"
#include "stream/stream_settings.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace monitor {
class WebSocketClient;
}

namespace recorder {

// The largest message the recorder takes in. Above the monitor's 1 MiB limit,
// so that an oversized message arrives and its size can be written down; one
// beyond this cap is refused by the socket and shows as a reconnect.
inline constexpr std::int64_t RECORDER_MESSAGE_CAP = 64 * 1024 * 1024;

struct RecordingTotals {
    // Each counts only what the file holds.
    std::int64_t messages = 0;  // texts written as they came
    std::int64_t bytes = 0;  // of those texts
    std::int64_t reconnects = 0;
    std::int64_t duration_ms = 0;
};

// Keeps the stream as it comes: the monitor's own client connects, subscribes
// and reconnects, and every message it is about to handle becomes one line of
// the recording, every failure or server close a reconnect line.
class StreamRecorder final : public QObject, public monitor::StreamOwner {
    Q_OBJECT
public:
    // Milliseconds since the recording started; monotonic.
    using ElapsedClock = std::function<std::int64_t()>;

    StreamRecorder(RecordingFile file, monitor::StreamSettings settings, ElapsedClock clock,
        QObject* parent = nullptr);
    ~StreamRecorder() override;

    void start();
    // Closes the connection and ends; `finished` follows. Only the first call counts.
    void finish();
    bool write_failed() const { return write_failed_; }
    const RecordingTotals& totals() const { return totals_; }
    // "<n> messages, <bytes> bytes, <n> reconnects, <s> s"
    QString summary() const;

Q_SIGNALS:
    void finished();

private:
    void handle_stream_event(const monitor::StreamEvent& event) override;
    void handle_new_tokens(nlohmann::json tokens) override;
    void handle_update_tokens(nlohmann::json tokens) override;
    void handle_raw_message(const QByteArray& bytes, bool is_text) override;

    // True when the line is in the file; the first failure is reported and ends the recorder.
    bool write(const std::string& line);
    void on_client_finished();

    RecordingFile file_;
    ElapsedClock clock_;
    std::unique_ptr<monitor::WebSocketClient> client_;
    RecordingTotals totals_;
    bool connected_since_last_attempt_ = false;
    bool failed_since_last_attempt_ = false;
    bool finishing_ = false;
    bool write_failed_ = false;
};

}  // namespace recorder
