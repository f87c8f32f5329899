#include "stream/lone_surrogate_escapes.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace monitor {

namespace {

constexpr std::size_t ESCAPE_LENGTH = 6;  // \uXXXX
constexpr std::string_view REPLACEMENT_ESCAPE = "\\ufffd";

std::optional<unsigned> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    return std::nullopt;
}

// The code unit of the \uXXXX escape at `at`, if there is one.
std::optional<unsigned> unicode_escape_at(std::string_view text, std::size_t at)
{
    if (at + ESCAPE_LENGTH > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + ESCAPE_LENGTH; ++i) {
        const std::optional<unsigned> digit = hex_digit(text[i]);
        if (!digit)
            return std::nullopt;
        unit = unit * 16 + *digit;
    }
    return unit;
}

bool is_high_surrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool replace_lone_surrogate_escapes(std::string& json_text)
{
    const std::string_view text = json_text;
    bool replaced = false;
    std::size_t at = text.find('\\');
    // Backslashes come in escape pairs inside strings, so walking escape by
    // escape never mistakes "\\u" (a backslash, then text) for an escape.
    while (at != std::string_view::npos) {
        std::size_t next = at + 2;
        if (const std::optional<unsigned> unit = unicode_escape_at(text, at)) {
            next = at + ESCAPE_LENGTH;
            const std::optional<unsigned> following = unicode_escape_at(text, next);
            if (is_high_surrogate(*unit) && following && is_low_surrogate(*following)) {
                next += ESCAPE_LENGTH;  // a sound pair
            } else if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
                std::copy(REPLACEMENT_ESCAPE.begin(), REPLACEMENT_ESCAPE.end(),
                    json_text.begin() + std::ptrdiff_t(at));
                replaced = true;
            }
        }
        at = next < text.size() ? text.find('\\', next) : std::string_view::npos;
    }
    return replaced;
}

}  // namespace monitor
