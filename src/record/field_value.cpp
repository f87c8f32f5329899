#include "record/field_value.h"

#include "record/compact_record.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace monitor {

namespace {

// The view keeps its length in 32 bits, so a longer text is refused here; a plain cast would turn
// 2^32 + 5 bytes into 5.
std::uint32_t checked_length(std::size_t length)
{
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a value of 4 GiB or more");
    return static_cast<std::uint32_t>(length);
}

}  // namespace

FieldValue::FieldValue(const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    // The references skip get<>()'s conversions: the type is known here.
    case Type::boolean:
        *this = boolean(value.get_ref<const nlohmann::json::boolean_t&>());
        break;
    case Type::number_integer:
        *this = integer(value.get_ref<const nlohmann::json::number_integer_t&>());
        break;
    case Type::number_unsigned:
        *this = unsigned_integer(value.get_ref<const nlohmann::json::number_unsigned_t&>());
        break;
    case Type::number_float:
        *this = real(value.get_ref<const nlohmann::json::number_float_t&>());
        break;
    case Type::string:
        *this = text(value.get_ref<const std::string&>());
        break;
    case Type::object:
    case Type::array:
    case Type::binary:  // never parsed from text; kept as the container it is
        // Binary is not an object, so it takes the array kind. The source must be set along with
        // the pointer, since the readers pick the union member by it.
        kind_ = value.is_object() ? FieldKind::object : FieldKind::array;
        source_ = Source::json;
        scalar_.json = &value;
        break;
    // A JSON null falls through to here and keeps the default members, which already describe
    // null.
    default:
        break;
    }
}

FieldValue::FieldValue(const CompactRecord& object)
    : kind_(FieldKind::object)
    , source_(Source::compact)
{
    scalar_.compact = &object;
}

FieldValue FieldValue::text(std::string_view value)
{
    FieldValue field(FieldKind::text, Scalar { .chars = value.data() });
    field.length_ = checked_length(value.size());
    return field;
}

const char* FieldValue::type_name() const
{
    switch (kind_) {
    case FieldKind::null:
        return "null";
    case FieldKind::boolean:
        return "boolean";
    case FieldKind::integer:
    case FieldKind::unsigned_integer:
    case FieldKind::real:
        return "number";
    case FieldKind::text:
        return "string";
    case FieldKind::array:
        // The JSON value is asked for its own name because binary shares the array kind.
        return source_ == Source::json ? scalar_.json->type_name() : "array";
    case FieldKind::object:
        return "object";
    }
    return "null";
}

double FieldValue::number() const
{
    switch (kind_) {
    case FieldKind::integer:
        return static_cast<double>(scalar_.integer);
    case FieldKind::unsigned_integer:
        // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(scalar_.unsigned_integer);
    case FieldKind::real:
        return scalar_.real;
    default:
        return 0.0;
    }
}

std::size_t FieldValue::size() const
{
    switch (source_) {
    case Source::json:
        return scalar_.json->size();
    case Source::compact:
        return scalar_.compact->size();
    // Texts have a scalar source too, so they give 0 here, not their length.
    default:
        return 0;
    }
}

std::optional<FieldValue> FieldValue::member(std::string_view key) const
{
    if (source_ == Source::compact)
        return scalar_.compact->find(key);
    if (source_ != Source::json || !scalar_.json->is_object())
        return std::nullopt;
    const auto& object = scalar_.json->get_ref<const nlohmann::json::object_t&>();
    const auto hit = object.find(key);
    if (hit == object.end())
        return std::nullopt;
    // The result refers to the member inside the document, so it lives no longer than that
    // document's value.
    return FieldValue(hit->second);
}

nlohmann::json FieldValue::to_json() const
{
    switch (kind_) {
    case FieldKind::null:
        return nullptr;
    case FieldKind::boolean:
        return scalar_.boolean;
    case FieldKind::integer:
        return scalar_.integer;
    case FieldKind::unsigned_integer:
        return scalar_.unsigned_integer;
    case FieldKind::real:
        return scalar_.real;
    case FieldKind::text:
        return std::string(as_text());
    default:
        break;
    }
    // Only containers get this far: a compact record is rebuilt as JSON, a JSON container is
    // copied whole.
    if (source_ == Source::compact)
        return scalar_.compact->to_json();
    return source_ == Source::json ? *scalar_.json : nlohmann::json();
}

namespace {

bool identical_json(const nlohmann::json& left, const nlohmann::json& right);

bool identical_arrays(const nlohmann::json& left, const nlohmann::json& right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!identical_json(left[i], right[i]))
            return false;
    }
    return true;
}

// The parse's depth limit bounds the recursion.
bool identical_json(const nlohmann::json& left, const nlohmann::json& right)
{
    if (left.type() != right.type())
        return false;
    if (left.is_array())
        return identical_arrays(left, right);
    if (left.is_binary())  // never parsed from text
        return left == right;
    return identical(FieldValue(left), FieldValue(right));
}

// Every member of `left` is in `right` with an identical value; with the
// sizes equal, the two hold the same keys.
bool identical_members(const FieldValue& left, const FieldValue& right)
{
    const auto same_member = [&](std::string_view key, const FieldValue& value) {
        const std::optional<FieldValue> other = right.member(key);
        return other && identical(value, *other);
    };
    if (const CompactRecord* compact = left.compact_object()) {
        bool same = true;
        compact->for_each([&](std::string_view key, const FieldValue& value) {
            same = same && same_member(key, value);
        });
        return same;
    }
    for (const auto& [key, value] : left.json_container()->items()) {
        if (!same_member(key, FieldValue(value)))
            return false;
    }
    return true;
}

}  // namespace

bool identical(const FieldValue& left, const FieldValue& right)
{
    if (left.kind() != right.kind())
        return false;
    switch (left.kind()) {
    case FieldKind::null:
        return true;
    case FieldKind::boolean:
        return left.as_boolean() == right.as_boolean();
    case FieldKind::integer:
        return left.as_integer() == right.as_integer();
    case FieldKind::unsigned_integer:
        return left.as_unsigned() == right.as_unsigned();
    case FieldKind::real:
        return std::bit_cast<std::uint64_t>(left.as_real())
            == std::bit_cast<std::uint64_t>(right.as_real());
    case FieldKind::text:
        return left.as_text() == right.as_text();
    case FieldKind::array:
        return identical_json(*left.json_container(), *right.json_container());
    case FieldKind::object:
        return left.size() == right.size() && identical_members(left, right);
    }
    return false;
}

bool operator==(const FieldValue& left, const FieldValue& right)
{
    // Texts are compared in place, and a text never equals another kind, so neither case builds
    // JSON. The rest goes through nlohmann's comparison, where integer 1 equals real 1.0;
    // containers are copied in full for it.
    if (left.is_string() && right.is_string())
        return left.as_text() == right.as_text();
    if (left.is_string() != right.is_string())
        return false;
    return left.to_json() == right.to_json();
}

}  // namespace monitor
