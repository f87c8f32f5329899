#pragma once

// The rules by which every part of the monitor reads values out of a token
// record: conversions, truth, equality with 1, ordering and text form.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "record/field_value.h"

namespace monitor {

// The one failure of value handling; its message says which value failed.
struct ConversionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Integer of a number (reals truncate toward zero), a boolean or a decimal
// integer text ("  +1_000 "); anything else throws ConversionError, and so
// does a value with no 64-bit integer (a non-finite real, anything beyond
// the int64 range).
std::int64_t coerce_int(const FieldValue& value);

// Double of a number, a boolean or a numeric text (decimal with optional
// exponent, or inf/infinity/nan in any case); anything else throws. A text
// beyond the double range gives infinity, one below it zero.
double coerce_float(const FieldValue& value);

// False for null, false, 0, 0.0, "", [] and {}; true otherwise. Never throws.
bool is_truthy(const FieldValue& value);

// True for the integer 1, the real 1.0 and true. Never throws.
bool equals_one(const FieldValue& value);

// Value of a number or boolean for an ordering comparison or an addition,
// without conversion; anything else throws ConversionError.
double ordering_value(const FieldValue& value);

// Text of a value for display: strings as they are, integers plainly, reals
// in the shortest form that reads back ("12.0", "1e-05", "1.5e+16"); other
// values as compact JSON ("true", "null", "[1,2]"), except a container that
// is nested or holds more than a few members, which shows its type and size.
std::string text_form(const FieldValue& value);

// Longest piece of a received text that an error message quotes.
inline constexpr std::size_t DESCRIBED_TEXT_LIMIT = 60;

// A received value for an error message, cut before it is serialised so that
// neither size nor depth of the value costs anything: type and size for
// arrays and objects, the first DESCRIBED_TEXT_LIMIT bytes of a text.
std::string describe(const FieldValue& value);

// Member `key` of `record`, or `fallback` when the key is absent (a present
// null is returned as null). A record that is not an object has no members.
const nlohmann::json& field_or(
    const nlohmann::json& record, std::string_view key, const nlohmann::json& fallback);
// The result may be the fallback itself, so a temporary fallback would dangle.
const nlohmann::json& field_or(
    const nlohmann::json& record, std::string_view key, nlohmann::json&& fallback)
    = delete;

// The same for any record, a compact one or a JSON object, read through a
// view: member `key`, or `fallback` when the key is absent or the record is
// not an object.
FieldValue field_or(const FieldValue& record, std::string_view key, const FieldValue& fallback);
FieldValue field_or(const FieldValue& record, std::string_view key, nlohmann::json&& fallback)
    = delete;

}  // namespace monitor
