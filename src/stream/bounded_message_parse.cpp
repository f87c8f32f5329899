#include "stream/bounded_message_parse.h"

#include "stream/lone_surrogate_escapes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The tree built on the reader's public event interface, with depth and
// values counted on the way in: one pass over the text, and a limit passed
// stops the build at once, so nothing deeper than MAX_MESSAGE_NESTING is ever
// built. (The reader's callback parser would do too, but it rescans a
// container's members at the end of each one, which makes [{},{},...]
// quadratic.) Final, so the reader's calls bind without a virtual dispatch.
class BoundedTreeBuilder final : public nlohmann::json_sax<json> {
public:
    explicit BoundedTreeBuilder(json& tree)
        : tree_(tree)
    {
    }

    bool null() override { return count_value() && place(json(nullptr)); }
    bool boolean(bool value) override { return count_value() && place(json(value)); }
    bool number_integer(number_integer_t value) override
    {
        return count_value() && place(json(value));
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return count_value() && place(json(value));
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        return count_value() && place(json(value));
    }
    bool string(string_t& value) override { return count_value() && place(json(value)); }
    bool binary(binary_t& value) override { return count_value() && place(json(std::move(value))); }
    bool start_object(std::size_t) override
    {
        return open_container() && open(place(json::value_t::object));
    }
    bool key(string_t& name) override
    {
        member_ = &open_.back()->get_ref<json::object_t&>()[name];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        return open_container() && open(place(json::value_t::array));
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception& failure) override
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

    // Puts a value where the reader is: the whole tree, the next element of
    // the open array, or the member whose key came last (a repeated key's
    // last value wins, as in the reader's own tree).
    json* place(json&& value)
    {
        if (open_.empty()) {
            tree_ = std::move(value);
            return &tree_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    bool open(json* container)
    {
        open_.push_back(container);
        return true;
    }
    bool close()
    {
        --depth_;
        open_.pop_back();
        return true;
    }

    json& tree_;
    // The containers being filled, outermost first. An array grows only after
    // its open element has closed, so no pointer here is ever left dangling.
    std::vector<json*> open_;
    json* member_ = nullptr;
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
