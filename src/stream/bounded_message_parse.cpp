#include "stream/bounded_message_parse.h"

#include <string>

namespace monitor {

namespace {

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

// A first pass over the message that builds nothing: it counts depth and
// values and stops at the first limit passed or the first syntax error. The
// tree is built only for a message that passed, by the reader's plain parser
// (its callback parser rescans a container's members at the end of each one,
// which makes [{},{},...] quadratic).
class LimitChecker {
public:
    using json = nlohmann::json;

    bool null() { return count_value(); }
    bool boolean(bool) { return count_value(); }
    bool number_integer(json::number_integer_t) { return count_value(); }
    bool number_unsigned(json::number_unsigned_t) { return count_value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return count_value(); }
    bool string(json::string_t&) { return count_value(); }
    bool binary(json::binary_t&) { return count_value(); }
    bool start_object(std::size_t) { return open_container(); }
    bool key(json::string_t&) { return true; }
    bool end_object() { return close_container(); }
    bool start_array(std::size_t) { return open_container(); }
    bool end_array() { return close_container(); }
    bool parse_error(std::size_t, const std::string&, const json::exception& failure)
    {
        // parse_error, or out_of_range for a number beyond the double range.
        throw MessageRefused(cut_failure_text(failure.what()));
    }

private:
    bool count_value()
    {
        if (++values_ > MAX_MESSAGE_VALUES)
            throw MessageRefused(
                "message holds more than " + std::to_string(MAX_MESSAGE_VALUES) + " values");
        return true;
    }
    bool open_container()
    {
        if (++depth_ > MAX_MESSAGE_NESTING)
            throw MessageRefused(
                "message nested deeper than " + std::to_string(MAX_MESSAGE_NESTING) + " levels");
        return count_value();
    }
    bool close_container()
    {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::size_t values_ = 0;
};

}  // namespace

nlohmann::json parse_bounded_message(const char* first, std::size_t size)
{
    if (size > MAX_MESSAGE_BYTES)
        throw MessageRefused("message of " + std::to_string(size) + " bytes is longer than "
            + std::to_string(MAX_MESSAGE_BYTES));
    LimitChecker checker;
    nlohmann::json::sax_parse(first, first + size, &checker);
    return nlohmann::json::parse(first, first + size);
}

}  // namespace monitor
