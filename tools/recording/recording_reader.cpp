/*
 * Turns a recording back into entries, one line at a time, and checks each line before a caller
 * sees it. The reader parses a line, hands the JSON value to read_entry for its shape, then
 * compares its time with the line before, so the times a caller gets never decrease.
 * check_recording runs the same reader over a whole file to count what it holds. A bad line leaves
 * as a RecordingError with its number; only an unparsable last line without a newline ends the
 * reading quietly.
 */
#include "recording/recording_reader.h"

#include "recording/recording_lines.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace recording {

namespace {

RecordingEntry read_entry(std::int64_t line, const nlohmann::json& value)
{
    if (!value.is_object())
        throw RecordingError(line, std::string("not a JSON object but ") + value.type_name());
    const auto at_ms = value.find(AT_MS_KEY);
    if (at_ms == value.end())
        throw RecordingError(line, "no \"at_ms\"");
    if (!at_ms->is_number_integer() || at_ms->get<std::int64_t>() < 0)
        throw RecordingError(line, "\"at_ms\" is not a whole number of milliseconds from 0");
    RecordingEntry entry;
    entry.line = line;
    entry.at_ms = at_ms->get<std::int64_t>();
    const auto text = value.find(TEXT_KEY);
    const auto event = value.find(EVENT_KEY);
    // A string "text" wins when a line has both keys, and the event name then stays empty.
    if (text != value.end() && text->is_string()) {
        entry.text = text->get<std::string>();
    } else if (event != value.end() && event->is_string()) {
        entry.event = event->get<std::string>();
    } else {
        throw RecordingError(line, "no \"text\" or \"event\"");
    }
    return entry;
}

}  // namespace

RecordingReader::RecordingReader(const std::string& path)
    : file_(path, std::ios::binary)
{
}

std::optional<RecordingEntry> RecordingReader::next()
{
    std::string text;
    if (!std::getline(file_, text))
        return std::nullopt;
    ++line_;
    // getline sets eof only when it met the end of the file before a newline, which tells a torn
    // last line from a complete one.
    const bool has_newline = !file_.eof();
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        if (!has_newline) {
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
    // Reading to the end leaves the stream failed, and a seek on a failed stream does nothing, so
    // the state is cleared first.
    file_.clear();
    file_.seekg(0);
    line_ = 0;
    last_at_ms_ = 0;
    cut_short_ = false;
}

RecordingSummary check_recording(const std::string& path)
{
    RecordingReader reader(path);
    if (!reader.is_open())
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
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
        // Messages at 500, 800 and 1200 ms give a span of 700; a single message gives 0.
        summary.span_ms = entry->at_ms - *first_message_ms;
    }
    summary.cut_short = reader.ended_cut_short();
    return summary;
}

}  // namespace recording
