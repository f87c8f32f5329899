#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace monitor {

// The key names that records share. The same fifty-odd names repeat in every
// token, so a record stores a small number in place of each name. The table
// lives for the whole process and never forgets a name; to keep a hostile
// stream from growing it without end it takes at most MAX_INTERNED_KEYS names
// of at most MAX_INTERNED_KEY_LENGTH bytes, and a record keeps any other name
// itself.
using KeyId = std::uint32_t;
inline constexpr std::size_t MAX_INTERNED_KEYS = 4096;
inline constexpr std::size_t MAX_INTERNED_KEY_LENGTH = 64;

// The number of `name` if it is in the table.
std::optional<KeyId> find_key_id(std::string_view name);
// The number of `name`, entering it if there is room; nothing if the table is
// full or the name too long.
std::optional<KeyId> intern_key(std::string_view name);
std::string_view key_name(KeyId id);

// intern_key() for a name that comes after `previous` (NO_KEY for the first
// of an object). Records come with the same keys in the same order, so the
// name that followed `previous` last time is tried first, with one
// comparison instead of a lookup.
inline constexpr KeyId NO_KEY = ~KeyId { 0 };
std::optional<KeyId> intern_key_after(KeyId previous, std::string_view name);

// A key name numbered once, where it is defined, for the reads and writes
// made on every token taken in. Without a number (the table was full) it is
// looked for by name, as a record keeps such a name itself.
class RecordKey {
public:
    explicit RecordKey(std::string_view name)
        : name_(name)
        , id_(intern_key(name))
    {
    }

    std::string_view name() const { return name_; }
    std::optional<KeyId> id() const { return id_; }

private:
    std::string_view name_;  // a literal: it outlives the key
    std::optional<KeyId> id_;
};

}  // namespace monitor
