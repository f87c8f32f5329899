#include "recording/message_line_reader.h"

#include "recording/recording_lines.h"
#include "recording/recording_reader.h"

namespace recording {

namespace {

constexpr std::string_view OPENING = "{\"at_ms\": ";
constexpr std::string_view TEXT_OPENING = ", \"text\": \"";
constexpr std::string_view CLOSING = "\"}";
// More digits than 2^53 has: the general reader says why.
constexpr std::size_t MOST_DIGITS = 16;

bool take(std::string_view& rest, std::string_view expected)
{
    if (rest.substr(0, expected.size()) != expected)
        return false;
    rest.remove_prefix(expected.size());
    return true;
}

std::optional<std::int64_t> take_milliseconds(std::string_view& rest)
{
    std::size_t digits = 0;
    std::int64_t value = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        value = value * 10 + (rest[digits] - '0');
        if (++digits > MOST_DIGITS)
            return std::nullopt;
    }
    if (digits == 0 || (digits > 1 && rest[0] == '0') || value > MAX_AT_MS)
        return std::nullopt;
    rest.remove_prefix(digits);
    return value;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> take_hex4(std::string_view& rest)
{
    if (rest.size() < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(rest[std::size_t(i)]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(digit);
    }
    rest.remove_prefix(4);
    return value;
}

void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// \uXXXX, a surrogate pair whole; a lone surrogate is the general reader's.
bool take_unicode_escape(std::string_view& rest, std::string& out)
{
    const std::optional<std::uint32_t> high = take_hex4(rest);
    if (!high || (*high >= 0xDC00 && *high <= 0xDFFF))
        return false;
    if (*high < 0xD800 || *high > 0xDBFF) {
        append_utf8(out, *high);
        return true;
    }
    if (!take(rest, "\\u"))
        return false;
    const std::optional<std::uint32_t> low = take_hex4(rest);
    if (!low || *low < 0xDC00 || *low > 0xDFFF)
        return false;
    append_utf8(out, 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00));
    return true;
}

bool take_escape(std::string_view& rest, std::string& out)
{
    if (rest.empty())
        return false;
    const char kind = rest[0];
    rest.remove_prefix(1);
    switch (kind) {
    case '"':
    case '\\':
    case '/':
        out += kind;
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        return take_unicode_escape(rest, out);
    default:
        return false;
    }
}

// The length of the well-formed UTF-8 sequence at the start of `rest`
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF); 0
// when it is not one.
std::size_t utf8_sequence(std::string_view rest)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const auto follows = [&](std::size_t i, unsigned low, unsigned high) {
        return i < rest.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned first = byte(0);
    if (first >= 0xC2 && first <= 0xDF)
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (first >= 0xE0 && first <= 0xEF) {
        const unsigned low = first == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = first == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        const unsigned low = first == 0xF0 ? 0x90 : 0x80;
        const unsigned high = first == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The JSON text up to its closing quote, unescaped.
bool take_text(std::string_view& rest, std::string& out)
{
    out.reserve(rest.size());
    for (;;) {
        std::size_t plain = 0;
        while (plain < rest.size()) {
            const auto c = static_cast<unsigned char>(rest[plain]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++plain;
        }
        out.append(rest.data(), plain);
        rest.remove_prefix(plain);
        if (rest.empty())
            return false;
        const auto c = static_cast<unsigned char>(rest[0]);
        if (c == '"')
            return true;
        if (c < 0x20)
            return false;
        if (c == '\\') {
            rest.remove_prefix(1);
            if (!take_escape(rest, out))
                return false;
            continue;
        }
        const std::size_t length = utf8_sequence(rest);
        if (length == 0)
            return false;
        out.append(rest.data(), length);
        rest.remove_prefix(length);
    }
}

}  // namespace

std::optional<MessageLine> read_message_line(std::string_view line)
{
    std::string_view rest = line;
    if (!take(rest, OPENING))
        return std::nullopt;
    const std::optional<std::int64_t> at_ms = take_milliseconds(rest);
    if (!at_ms || !take(rest, TEXT_OPENING))
        return std::nullopt;
    MessageLine message;
    message.at_ms = *at_ms;
    if (!take_text(rest, message.text) || rest != CLOSING)
        return std::nullopt;
    return message;
}

}  // namespace recording
