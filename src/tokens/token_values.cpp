#include "tokens/token_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

namespace monitor {

namespace {

// White space around a numeric text, as Python's int() and float() strip it:
// ASCII space and controls \t \n \v \f \r \x1c-\x1f, plus the Unicode spaces
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and
// U+3000 in UTF-8.
std::size_t leading_space_length(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if ((first >= 0x09 && first <= 0x0d) || (first >= 0x1c && first <= 0x20))
        return 1;
    if (first == 0xc2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xa0))
        return 2;
    if (text.size() < 3)
        return 0;
    const unsigned char second = byte(1);
    const unsigned char third = byte(2);
    const bool is_space = (first == 0xe1 && second == 0x9a && third == 0x80)
        || (first == 0xe2 && second == 0x80
            && (third <= 0x8a || third == 0xa8 || third == 0xa9 || third == 0xaf))
        || (first == 0xe2 && second == 0x81 && third == 0x9f)
        || (first == 0xe3 && second == 0x80 && third == 0x80);
    return is_space && third >= 0x80 ? 3 : 0;
}

std::size_t trailing_space_length(std::string_view text)
{
    for (const std::size_t width : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 3 } }) {
        if (text.size() >= width && leading_space_length(text.substr(text.size() - width)) == width)
            return width;
    }
    return 0;
}

std::string_view trim_space(std::string_view text)
{
    while (const auto width = leading_space_length(text))
        text.remove_prefix(width);
    while (const auto width = trailing_space_length(text))
        text.remove_suffix(width);
    return text;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes "digit (_? digit)*" off the front of `text` into `digits`, without
// the underscores. False when `text` does not begin with a digit.
bool take_digits(std::string_view& text, std::string& digits)
{
    if (text.empty() || !is_digit(text.front()))
        return false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_digit(text[i])) {
            digits.push_back(text[i++]);
        } else if (text[i] == '_' && i + 1 < text.size() && is_digit(text[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    text.remove_prefix(i);
    return true;
}

bool take_sign(std::string_view& text, std::string& out)
{
    if (text.empty() || (text.front() != '+' && text.front() != '-'))
        return false;
    if (text.front() == '-')
        out.push_back('-');
    text.remove_prefix(1);
    return true;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word)
{
    if (text.size() != lower_word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower_word[i])
            return false;
    }
    return true;
}

// Whether `text` is [-]digits[.digits] or [-].digits and nothing else: the
// form amounts come in, which from_chars reads exactly as the full grammar
// below would, without building a cleaned copy first.
bool is_plain_decimal(std::string_view text, bool allow_point)
{
    std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i]))
            digits = true;
        else if (text[i] == '.' && allow_point && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

template <typename Number>
std::optional<Number> plain_number(std::string_view text)
{
    Number number {};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Optional sign, then digits with single underscores between digits.
std::optional<std::int64_t> parse_int_text(std::string_view text)
{
    if (is_plain_decimal(text, false)) {
        if (const auto number = plain_number<std::int64_t>(text))
            return number;
    }
    text = trim_space(text);
    std::string digits;
    take_sign(text, digits);
    if (!take_digits(text, digits) || !text.empty())
        return std::nullopt;
    std::int64_t number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (result.ec != std::errc())
        return std::nullopt;  // beyond 64 bits
    return number;
}

// The parts of a decimal text once its grammar has been checked.
struct DecimalText {
    bool negative = false;
    std::string whole;
    std::string fraction;
    std::string exponent;  // with its '-' when negative
};

std::optional<DecimalText> split_decimal_text(std::string_view text)
{
    DecimalText parts;
    std::string sign;
    take_sign(text, sign);
    parts.negative = !sign.empty();
    const bool has_whole = take_digits(text, parts.whole);
    bool has_fraction = false;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        has_fraction = take_digits(text, parts.fraction);
    }
    if (!has_whole && !has_fraction)
        return std::nullopt;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        take_sign(text, parts.exponent);
        if (!take_digits(text, parts.exponent))
            return std::nullopt;
    }
    if (!text.empty())
        return std::nullopt;
    return parts;
}

// from_chars reports a result beyond the double range without a value; like
// Python, an overflow becomes infinity and an underflow zero. The decimal
// magnitude of the first significant digit tells the two apart.
double out_of_range_value(const DecimalText& parts)
{
    long long exponent = 0;
    std::string_view exponent_digits = parts.exponent;
    const bool exponent_negative = !exponent_digits.empty() && exponent_digits.front() == '-';
    if (exponent_negative)
        exponent_digits.remove_prefix(1);
    for (const char c : exponent_digits)
        exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (exponent_negative)
        exponent = -exponent;
    // Digits before the point, counted from the first significant one
    // (0.01 has -1); from_chars never reports a range error for zero.
    long long leading = 0;
    const auto first_whole = parts.whole.find_first_not_of('0');
    if (first_whole != std::string::npos)
        leading = static_cast<long long>(parts.whole.size() - first_whole);
    else
        leading = -static_cast<long long>(parts.fraction.find_first_not_of('0'));
    const bool overflow = leading + exponent > 0;
    const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    return parts.negative ? -magnitude : magnitude;
}

// A plain decimal ([-]digits[.digits] or [-].digits) of at most 15
// significant digits and at most 22 digits after the point, the form of
// nearly every amount and price, read in one pass as its digits over a power
// of ten. Both are exact doubles, so the one division rounds correctly and
// gives what from_chars gives, in a fraction of its time. Nothing for any
// other text, longer plain decimals included.
std::optional<double> short_decimal(std::string_view text)
{
    static constexpr double POWERS_OF_TEN[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    constexpr std::uint64_t MAX_EXACT = 999'999'999'999'999;  // 15 digits, below 2^53
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t none = text.size();
    std::size_t point = none;
    std::uint64_t digits = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned { '0' };
        if (digit < 10) {
            digits = digits * 10 + digit;
            if (digits > MAX_EXACT)
                return std::nullopt;
        } else if (text[i] == '.' && point == none) {
            point = i;
        } else {
            return std::nullopt;
        }
    }
    const std::size_t marks = (negative ? 1 : 0) + (point == none ? 0 : 1);
    const std::size_t after_point = point == none ? 0 : text.size() - point - 1;
    if (text.size() == marks || after_point >= std::size(POWERS_OF_TEN))
        return std::nullopt;  // no digit at all, or too many after the point
    const double magnitude = static_cast<double>(digits) / POWERS_OF_TEN[after_point];
    return negative ? -magnitude : magnitude;
}

std::optional<double> parse_float_text(std::string_view text)
{
    if (const auto number = short_decimal(text))
        return number;
    if (is_plain_decimal(text, true)) {
        if (const auto number = plain_number<double>(text))
            return number;
    }
    text = trim_space(text);
    std::string_view word = text;
    const bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.remove_prefix(1);
    if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(word, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    const auto parts = split_decimal_text(text);
    if (!parts)
        return std::nullopt;
    std::string plain = (parts->negative ? "-" : "") + parts->whole + "." + parts->fraction;
    if (!parts->exponent.empty())
        plain += "e" + parts->exponent;
    double number = 0.0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), number);
    if (result.ec == std::errc::result_out_of_range)
        return out_of_range_value(*parts);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return std::nullopt;
    return number;
}

[[noreturn]] void fail(const char* operation, const FieldValue& value)
{
    throw ConversionError(std::string(operation) + ": cannot convert " + describe(value));
}

std::int64_t int_of_unsigned(const FieldValue& value)
{
    const std::uint64_t number = value.as_unsigned();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail("coerce_int", value);
    return static_cast<std::int64_t>(number);
}

// Truncates toward zero. A non-finite real or one outside the 64-bit range has
// no integer we could give, so it fails like any other unusable value.
std::int64_t int_of_real(const FieldValue& value)
{
    const double number = std::trunc(value.as_real());
    constexpr double bound = 9223372036854775808.0;  // 2^63, exact as a double
    if (!(number >= -bound && number < bound))
        fail("coerce_int", value);
    return static_cast<std::int64_t>(number);
}

// Python's repr of a float: shortest round-trip digits, positional from 1e-4
// up to below 1e16, exponent form (two digits at least) outside that range.
std::string real_text(double number)
{
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number < 0 ? "-inf" : "inf";

    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
        scientific.data() + scientific.size(), exponent);

    std::string text;
    if (mantissa.front() == '-') {
        text.push_back('-');
        mantissa.remove_prefix(1);
    }
    if (exponent < -4 || exponent >= 16) {
        text.append(mantissa);
        text.append(scientific.substr(e));
        return text;
    }

    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits.push_back(c);
    if (exponent < 0) {
        text.append("0.");
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text.append(digits);
        return text;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        text.append(digits);
        text.append(whole - digits.size(), '0');
        text.append(".0");
    } else {
        text.append(digits, 0, whole);
        text.push_back('.');
        text.append(digits, whole);
    }
    return text;
}

// Compact JSON of a container that is small and flat, so a cell still shows
// "[1,\"a\"]"; nothing here walks deeper than one level.
bool is_small_flat_container(const nlohmann::json& value)
{
    constexpr std::size_t max_members = 8;
    if (value.size() > max_members)
        return false;
    for (const auto& member : value) {
        if (member.is_structured()
            || (member.is_string()
                && member.get_ref<const std::string&>().size() > DESCRIBED_TEXT_LIMIT))
            return false;
    }
    return true;
}

std::string size_text(const FieldValue& value)
{
    const std::size_t size = value.size();
    const char* unit = value.is_object() ? " member" : " element";
    return std::string(value.type_name()) + " of " + std::to_string(size) + unit
        + (size == 1 ? "" : "s");
}

std::string compact_json(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string describe(const FieldValue& value)
{
    if (value.is_structured())
        return size_text(value);
    if (!value.is_string())
        return std::string(value.type_name()) + " " + compact_json(value.to_json());
    // Cut before serialising: a 10 MB text must not cost 10 MB per message.
    const std::string_view text = value.as_text();
    if (text.size() <= DESCRIBED_TEXT_LIMIT)
        return "string " + compact_json(std::string(text));
    return "string of " + std::to_string(text.size()) + " bytes "
        + compact_json(std::string(text.substr(0, DESCRIBED_TEXT_LIMIT))) + "...";
}

std::int64_t coerce_int(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::integer:
        return value.as_integer();
    case FieldKind::unsigned_integer:
        return int_of_unsigned(value);
    case FieldKind::real:
        return int_of_real(value);
    case FieldKind::boolean:
        return value.as_boolean() ? 1 : 0;
    case FieldKind::text:
        if (const auto parsed = parse_int_text(value.as_text()))
            return *parsed;
        break;
    default:
        break;
    }
    fail("coerce_int", value);
}

double coerce_float(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::integer:
    case FieldKind::unsigned_integer:
    case FieldKind::real:
        return value.number();
    case FieldKind::boolean:
        return value.as_boolean() ? 1.0 : 0.0;
    case FieldKind::text:
        if (const auto parsed = parse_float_text(value.as_text()))
            return *parsed;
        break;
    default:
        break;
    }
    fail("coerce_float", value);
}

bool is_truthy(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::boolean:
        return value.as_boolean();
    case FieldKind::integer:
        return value.as_integer() != 0;
    case FieldKind::unsigned_integer:
        return value.as_unsigned() != 0;
    case FieldKind::real:
        return value.as_real() != 0.0;  // NaN is true, as in Python
    case FieldKind::text:
        return !value.as_text().empty();
    case FieldKind::array:
    case FieldKind::object:
        return value.size() != 0;
    default:
        return false;
    }
}

bool equals_one(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::boolean:
        return value.as_boolean();
    case FieldKind::integer:
        return value.as_integer() == 1;
    case FieldKind::unsigned_integer:
        return value.as_unsigned() == 1;
    case FieldKind::real:
        return value.as_real() == 1.0;
    default:
        return false;
    }
}

double ordering_value(const FieldValue& value)
{
    if (value.is_boolean())
        return value.as_boolean() ? 1.0 : 0.0;
    if (value.is_number())
        return value.number();
    throw ConversionError("cannot compare " + describe(value) + " with a number");
}

// Strings as they are, numbers as described above. Booleans, null, arrays and
// objects are rare in a count field; they show as compact JSON ("true",
// "null", "[1,2]") so the user sees what the service sent, except a container
// that is large or nested, which shows its size ("array of 300 elements").
std::string text_form(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldKind::text:
        return std::string(value.as_text());
    case FieldKind::integer:
        return std::to_string(value.as_integer());
    case FieldKind::unsigned_integer:
        return std::to_string(value.as_unsigned());
    case FieldKind::real:
        return real_text(value.as_real());
    case FieldKind::array:
    case FieldKind::object: {
        // A parsed value is read where it is: copying a deep one would cost as
        // much as walking it.
        const nlohmann::json* parsed = value.json_container();
        const nlohmann::json decoded = parsed ? nlohmann::json() : value.to_json();
        const nlohmann::json& container = parsed ? *parsed : decoded;
        return is_small_flat_container(container) ? compact_json(container) : size_text(value);
    }
    default:
        return compact_json(value.to_json());
    }
}

const nlohmann::json& field_or(
    const nlohmann::json& record, std::string_view key, const nlohmann::json& fallback)
{
    if (!record.is_object())
        return fallback;
    const auto hit = record.find(key);
    return hit == record.end() ? fallback : *hit;
}

FieldValue field_or(const FieldValue& record, std::string_view key, const FieldValue& fallback)
{
    return record.member(key).value_or(fallback);
}

}  // namespace monitor
