#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace monitor {

class CompactRecord;

// The kinds a received JSON value can have; integers keep nlohmann's split
// into signed and unsigned so that a value comes back exactly as received.
enum class FieldKind : std::uint8_t {
    null,
    boolean,
    integer,
    unsigned_integer,
    real,
    text,
    array,
    object
};

// A read-only view of one value, whether it lives in a parsed JSON document or
// in a compact record. Numbers and booleans are held by value; a text or a
// container is referred to and stays valid until its owner is next written.
class FieldValue {
public:
    FieldValue() = default;  // null
    // Views of a JSON value and of a compact record (an object). Implicit, so
    // the value rules read both alike.
    FieldValue(const nlohmann::json& value);  // NOLINT(google-explicit-constructor)
    FieldValue(const CompactRecord& object);  // NOLINT(google-explicit-constructor)

    static FieldValue boolean(bool value);
    static FieldValue integer(std::int64_t value);
    static FieldValue unsigned_integer(std::uint64_t value);
    static FieldValue real(double value);
    static FieldValue text(std::string_view value);

    FieldKind kind() const { return kind_; }
    bool is_null() const { return kind_ == FieldKind::null; }
    bool is_boolean() const { return kind_ == FieldKind::boolean; }
    bool is_number() const
    {
        return kind_ == FieldKind::integer || kind_ == FieldKind::unsigned_integer
            || kind_ == FieldKind::real;
    }
    bool is_number_float() const { return kind_ == FieldKind::real; }
    bool is_string() const { return kind_ == FieldKind::text; }
    bool is_array() const { return kind_ == FieldKind::array; }
    bool is_object() const { return kind_ == FieldKind::object; }
    bool is_structured() const { return is_array() || is_object(); }
    // nlohmann's names: "null", "boolean", "number", "string", "array", "object".
    const char* type_name() const;

    bool as_boolean() const { return scalar_.boolean; }
    std::int64_t as_integer() const { return scalar_.integer; }
    std::uint64_t as_unsigned() const { return scalar_.unsigned_integer; }
    double as_real() const { return scalar_.real; }
    // Any number as a double, as nlohmann's get<double>() gives it.
    double number() const;
    std::string_view as_text() const { return { scalar_.chars, length_ }; }

    // Members of an object or elements of an array; 0 for anything else.
    std::size_t size() const;
    // Member `key` of an object; nothing for an absent key or a non-object.
    std::optional<FieldValue> member(std::string_view key) const;

    // An equal JSON value, containers decoded.
    nlohmann::json to_json() const;

    // Where a container view reads from (for the compact record).
    const nlohmann::json* json_container() const
    {
        return source_ == Source::json ? scalar_.json : nullptr;
    }
    const CompactRecord* compact_object() const
    {
        return source_ == Source::compact ? scalar_.compact : nullptr;
    }

    // Equality as nlohmann defines it for the values this describes.
    friend bool operator==(const FieldValue& left, const FieldValue& right);

private:
    enum class Source : std::uint8_t { scalar, json, compact };

    FieldKind kind_ = FieldKind::null;
    Source source_ = Source::scalar;
    std::uint32_t length_ = 0;
    union Scalar {
        bool boolean;
        std::int64_t integer;
        std::uint64_t unsigned_integer;
        double real;
        const char* chars;
        const nlohmann::json* json;
        const CompactRecord* compact;
    } scalar_ { .integer = 0 };

    FieldValue(FieldKind kind, Scalar scalar)
        : kind_(kind)
        , scalar_(scalar)
    {
    }
};

// Whether the two are the same value as received: the same kind and the same
// value, the same bits for a real (so 1 and 1.0 differ, and so do 0.0 and
// -0.0), containers member by member alike. Stricter than ==, which follows
// nlohmann and takes 1 for 1.0: what this calls the same, a record may keep
// as it is instead of writing it again.
bool identical(const FieldValue& left, const FieldValue& right);

// Inline: the value rules make and copy many of these per token.
inline FieldValue FieldValue::boolean(bool value)
{
    return { FieldKind::boolean, Scalar { .boolean = value } };
}

inline FieldValue FieldValue::integer(std::int64_t value)
{
    return { FieldKind::integer, Scalar { .integer = value } };
}

inline FieldValue FieldValue::unsigned_integer(std::uint64_t value)
{
    return { FieldKind::unsigned_integer, Scalar { .unsigned_integer = value } };
}

inline FieldValue FieldValue::real(double value)
{
    return { FieldKind::real, Scalar { .real = value } };
}

}  // namespace monitor
