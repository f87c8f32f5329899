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

}  // namespace

nlohmann::json parse_bounded_message(const char* first, std::size_t size)
{
    if (size > MAX_MESSAGE_BYTES)
        throw MessageRefused("message of " + std::to_string(size) + " bytes is longer than "
            + std::to_string(MAX_MESSAGE_BYTES));
    LimitChecker checker;
    return nlohmann::json::parse(first, first + size, std::ref(checker));
}

}  // namespace monitor
