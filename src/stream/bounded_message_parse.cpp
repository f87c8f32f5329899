#include "stream/bounded_message_parse.h"

#include <functional>
#include <string>

namespace monitor {

namespace {

using ParseEvent = nlohmann::json::parse_event_t;

// Called by the parser for every event, before the value is built into the
// tree: `depth` counts the containers already open around the event.
class LimitChecker {
public:
    bool operator()(int depth, ParseEvent event, nlohmann::json&)
    {
        const bool opens = event == ParseEvent::object_start || event == ParseEvent::array_start;
        if (opens && depth >= MAX_MESSAGE_NESTING)
            throw MessageRefused(
                "message nested deeper than " + std::to_string(MAX_MESSAGE_NESTING) + " levels");
        if ((opens || event == ParseEvent::value) && ++values_ > MAX_MESSAGE_VALUES)
            throw MessageRefused(
                "message holds more than " + std::to_string(MAX_MESSAGE_VALUES) + " values");
        return true;
    }

private:
    std::size_t values_ = 0;
};

// The reader's text up to MAX_PARSE_FAILURE_TEXT bytes, never cutting a
// UTF-8 sequence in two.
std::string cut_failure_text(const char* text)
{
    std::string cut(text);
    if (cut.size() <= MAX_PARSE_FAILURE_TEXT)
        return cut;
    std::size_t end = MAX_PARSE_FAILURE_TEXT;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xc0) == 0x80)
        --end;
    cut.resize(end);
    return cut + "...";
}

}  // namespace

nlohmann::json parse_bounded_message(const char* first, std::size_t size)
{
    if (size > MAX_MESSAGE_BYTES)
        throw MessageRefused("message of " + std::to_string(size) + " bytes is longer than "
            + std::to_string(MAX_MESSAGE_BYTES));
    LimitChecker checker;
    try {
        return nlohmann::json::parse(first, first + size, std::ref(checker));
    } catch (const nlohmann::json::exception& failure) {
        // parse_error, or out_of_range for a number beyond the double range.
        throw MessageRefused(cut_failure_text(failure.what()));
    }
}

}  // namespace monitor
