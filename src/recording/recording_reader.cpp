#include "recording/recording_reader.h"

#include "recording/message_line_reader.h"
#include "recording/recording_lines.h"

#include <nlohmann/json.hpp>

namespace recording {

namespace {

std::int64_t read_at_ms(std::int64_t line, const nlohmann::json& at_ms)
{
    // A count above 2^63 is unsigned and one below 0 signed: each is read as
    // what it is, never cast.
    if (at_ms.is_number_unsigned()) {
        const auto value = at_ms.get<std::uint64_t>();
        if (value > std::uint64_t(MAX_AT_MS))
            throw RecordingError(
                line, "\"at_ms\" is beyond 2^53 ms (" + std::to_string(value) + ")");
        return std::int64_t(value);
    }
    if (at_ms.is_number_integer() && at_ms.get<std::int64_t>() >= 0)
        return at_ms.get<std::int64_t>();
    throw RecordingError(line, "\"at_ms\" is not a whole number of milliseconds from 0");
}

RecordingEntry read_entry(std::int64_t line, const nlohmann::json& value)
{
    if (!value.is_object())
        throw RecordingError(line, std::string("not a JSON object but ") + value.type_name());
    const auto at_ms = value.find(AT_MS_KEY);
    if (at_ms == value.end())
        throw RecordingError(line, "no \"at_ms\"");
    RecordingEntry entry;
    entry.line = line;
    entry.at_ms = read_at_ms(line, *at_ms);
    const auto text = value.find(TEXT_KEY);
    const auto event = value.find(EVENT_KEY);
    if (text != value.end() && text->is_string()) {
        entry.text = text->get<std::string>();
    } else if (event != value.end() && event->is_string()) {
        entry.event = event->get<std::string>();
        const auto wall_ms = value.find(WALL_MS_KEY);
        if (entry.event == START_EVENT && wall_ms != value.end() && wall_ms->is_number_integer())
            entry.wall_ms = wall_ms->get<std::int64_t>();
    } else {
        throw RecordingError(line, "no \"text\" or \"event\"");
    }
    return entry;
}

BoundedLineReader open_lines(const std::string& path)
{
    try {
        return BoundedLineReader(path, MAX_LINE_BYTES);
    } catch (const NotRegularFile& error) {
        throw RecordingError(0, error.what());
    }
}

}  // namespace

RecordingReader::RecordingReader(const std::string& path)
    : lines_(open_lines(path))
{
}

std::optional<RecordingEntry> RecordingReader::next()
{
    std::string text;
    const BoundedLineReader::Status status = lines_.next(text);
    if (status == BoundedLineReader::Status::End)
        return std::nullopt;
    ++line_;
    if (status == BoundedLineReader::Status::TooLong)
        throw RecordingError(line_, "longer than 2 MiB");
    if (std::optional<MessageLine> message = read_message_line(text);
        message && message->at_ms >= last_at_ms_) {
        last_at_ms_ = message->at_ms;
        RecordingEntry entry;
        entry.line = line_;
        entry.at_ms = message->at_ms;
        entry.text = std::move(message->text);
        return entry;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        if (status == BoundedLineReader::Status::LastLineWithoutNewline && line_ > 1) {
            cut_short_ = true;
            return std::nullopt;
        }
        throw RecordingError(line_, "not JSON");
    }
    RecordingEntry entry = read_entry(line_, value);
    if (entry.at_ms < last_at_ms_)
        throw RecordingError(line_,
            "\"at_ms\" goes backwards (" + std::to_string(entry.at_ms) + " after "
                + std::to_string(last_at_ms_) + ")");
    last_at_ms_ = entry.at_ms;
    return entry;
}

void RecordingReader::rewind()
{
    lines_.rewind();
    line_ = 0;
    last_at_ms_ = 0;
    cut_short_ = false;
}

RecordingSummary check_recording(const std::string& path)
{
    RecordingReader reader(path);
    RecordingSummary summary;
    std::optional<std::int64_t> first_message_ms;
    while (const std::optional<RecordingEntry> entry = reader.next()) {
        if (!entry->text) {
            ++summary.events;
            continue;
        }
        ++summary.messages;
        if (!first_message_ms)
            first_message_ms = entry->at_ms;
        summary.span_ms = entry->at_ms - *first_message_ms;
    }
    summary.cut_short = reader.ended_cut_short();
    return summary;
}

}  // namespace recording
