/*
 * Gives a parsed JSON value and a compact record one common reading interface. The kind says what
 * a value is and the source says where a container lives; the reading methods branch on one or
 * both. Scalars sit in the union itself, while texts and containers are bare pointers, so nothing
 * here owns memory. Only the conversion to JSON yields a value independent of the owner.
 */
#include "record/field_value.h"

#include "record/compact_record.h"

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
