#include "stream/bounded_message_parse.h"

#include "stream/lone_surrogate_escapes.h"

#include <optional>
#include <string>

namespace monitor {

namespace {

using json = nlohmann::json;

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

// The reader's own tree builder, with depth and values counted on the way in:
// one pass over the text, and a limit passed stops the build at once, so
// nothing deeper than MAX_MESSAGE_NESTING is ever built. (The reader's
// callback parser would do too, but it rescans a container's members at the
// end of each one, which makes [{},{},...] quadratic.)
class BoundedTreeBuilder {
public:
    explicit BoundedTreeBuilder(json& tree)
        : builder_(tree, false)
    {
    }

    bool null() { return count_value() && builder_.null(); }
    bool boolean(bool value) { return count_value() && builder_.boolean(value); }
    bool number_integer(json::number_integer_t value)
    {
        return count_value() && builder_.number_integer(value);
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        return count_value() && builder_.number_unsigned(value);
    }
    bool number_float(json::number_float_t value, const json::string_t& text)
    {
        return count_value() && builder_.number_float(value, text);
    }
    bool string(json::string_t& value) { return count_value() && builder_.string(value); }
    bool binary(json::binary_t& value) { return count_value() && builder_.binary(value); }
    bool start_object(std::size_t size) { return open_container() && builder_.start_object(size); }
    bool key(json::string_t& name) { return builder_.key(name); }
    bool end_object() { return close_container() && builder_.end_object(); }
    bool start_array(std::size_t size) { return open_container() && builder_.start_array(size); }
    bool end_array() { return close_container() && builder_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const json::exception& failure)
    {
        // parse_error, or out_of_range for a number beyond the double range.
        failure_ = failure.what();
        return false;
    }

    const std::optional<std::string>& failure() const { return failure_; }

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

    nlohmann::detail::json_sax_dom_parser<json> builder_;
    int depth_ = 0;
    std::size_t values_ = 0;
    std::optional<std::string> failure_;
};

// The tree, or the reader's failure text in `failure`.
json build_tree(const char* first, std::size_t size, std::optional<std::string>& failure)
{
    json tree;
    BoundedTreeBuilder builder(tree);
    json::sax_parse(first, first + size, &builder);
    failure = builder.failure();
    return tree;
}

}  // namespace

nlohmann::json parse_bounded_message(const char* first, std::size_t size)
{
    if (size > MAX_MESSAGE_BYTES)
        throw MessageRefused("message of " + std::to_string(size) + " bytes is longer than "
            + std::to_string(MAX_MESSAGE_BYTES));
    std::optional<std::string> failure;
    json tree = build_tree(first, size, failure);
    if (!failure)
        return tree;
    // The reader refuses lone surrogate escapes; only a message it refused
    // pays for looking for them.
    std::string mended(first, size);
    if (replace_lone_surrogate_escapes(mended)) {
        std::optional<std::string> failure_after_mending;
        tree = build_tree(mended.data(), mended.size(), failure_after_mending);
        if (!failure_after_mending)
            return tree;
        failure = failure_after_mending;
    }
    throw MessageRefused(cut_failure_text(failure->c_str()));
}

}  // namespace monitor
