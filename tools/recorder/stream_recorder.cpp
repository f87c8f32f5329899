#include "recorder/stream_recorder.h"

#include "recording/recording_lines.h"
#include "stream/bounded_message_parse.h"
#include "stream/websocket_client.h"

#include <cstdio>
#include <string>

namespace recorder {

namespace {

constexpr char CLOSED_BY_SERVER[] = "closed normally by the server";

std::string failure_reason(const monitor::StreamEvent& event)
{
    // A positive silence marks a connection given up for lack of messages and takes precedence
    // over the reason text: 30000 gives "no message for 30000 ms".
    if (event.silence.count() > 0)
        return "no message for " + std::to_string(event.silence.count()) + " ms";
    return event.reason.toStdString();
}

}  // namespace

StreamRecorder::StreamRecorder(
    RecordingFile file, monitor::StreamSettings settings, ElapsedClock clock, QObject* parent)
    : QObject(parent)
    , file_(std::move(file))
    , clock_(std::move(clock))
{
    // Replaces whatever limit the caller's settings hold, and must be set before they are moved
    // into the client.
    settings.max_incoming_message_size = RECORDER_MESSAGE_CAP;
    client_ = std::make_unique<monitor::WebSocketClient>(*this, std::move(settings));
    connect(client_.get(), &monitor::WebSocketClient::finished, this,
        &StreamRecorder::on_client_finished);
}

StreamRecorder::~StreamRecorder() = default;

void StreamRecorder::start()
{
    client_->run();
}

void StreamRecorder::finish()
{
    if (finishing_)
        return;
    // Set before cancel, so a further call while the client is ending returns at once.
    finishing_ = true;
    // The client ends at the wait it is in; an open connection is closed
    // with a closing handshake on the way.
    client_->cancel();
}

// The duration is filled in by on_client_finished, so the summary is meant for after the finished
// signal; 12345 ms shows as 12.3 s.
QString StreamRecorder::summary() const
{
    return QStringLiteral("%1 messages, %2 bytes, %3 reconnects, %4 s")
        .arg(totals_.messages)
        .arg(totals_.bytes)
        .arg(totals_.reconnects)
        .arg(double(totals_.duration_ms) / 1000.0, 0, 'f', 1);
}

void StreamRecorder::handle_stream_event(const monitor::StreamEvent& event)
{
    using Kind = monitor::StreamEvent::Kind;
    switch (event.kind) {
    case Kind::Connecting:
        // After a normal close the client connects again at once, without a failure.
        if (connected_since_last_attempt_ && !failed_since_last_attempt_
            && write(recording::reconnect_line(clock_(), CLOSED_BY_SERVER)))
            ++totals_.reconnects;
        connected_since_last_attempt_ = false;
        failed_since_last_attempt_ = false;
        break;
    case Kind::Connected:
        connected_since_last_attempt_ = true;
        break;
    case Kind::Silent:
    case Kind::Resumed:
    case Kind::Backlogged:
    case Kind::BacklogCleared:
        // A silence shows in the recording as the gap between its lines.
        break;
    case Kind::Failed:
        failed_since_last_attempt_ = true;
        if (write(recording::reconnect_line(clock_(), failure_reason(event))))
            ++totals_.reconnects;
        break;
    }
}

// The batches are not kept apart from their message: the line has it all.
void StreamRecorder::handle_new_tokens(nlohmann::json) { }
void StreamRecorder::handle_update_tokens(nlohmann::json) { }

void StreamRecorder::handle_raw_message(const QByteArray& bytes, bool is_text)
{
    const auto size = std::uint64_t(bytes.size());
    if (size > monitor::MAX_MESSAGE_BYTES) {
        write(recording::sized_event_line(clock_(), recording::OVERSIZED_EVENT, size));
    } else if (!is_text) {
        write(recording::sized_event_line(clock_(), recording::BINARY_EVENT, size));
    } else if (write(
                   recording::message_line(clock_(), std::string_view(bytes.constData(), size)))) {
        ++totals_.messages;
        totals_.bytes += bytes.size();
    }
}

// A recording with a hole in it would replay as a market gone quiet, so the
// first line that cannot be kept ends the recording.
bool StreamRecorder::write(const std::string& line)
{
    if (write_failed_)
        return false;
    QString error;
    if (file_.write_line(line, error))
        return true;
    write_failed_ = true;
    std::fprintf(stderr, "stream-recorder: %s\n", qPrintable(error));
    finish();
    return false;
}

void StreamRecorder::on_client_finished()
{
    // Must precede the signal, as a connected slot may ask for the summary at once.
    totals_.duration_ms = clock_();
    Q_EMIT finished();
}

}  // namespace recorder
