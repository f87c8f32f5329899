#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace monitor {

using KeyId = std::uint32_t;

// The key names that a kind of record is known to carry, numbered once when
// the table is made and never changed after. A record stores the small
// number in place of such a name; any other name it keeps itself. Records
// of one kind share one table, made when the program starts from names known
// when it is built, so no record ever grows a table.
class KeyTable {
public:
    // Names past MAX_KEYS, and repeated names, are left out.
    explicit KeyTable(std::span<const std::string_view> names);
    // The table's views point into its own names, which must not move.
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // A table without names: every record using it keeps its names itself.
    static const KeyTable& none();

    std::optional<KeyId> find(std::string_view name) const;
    std::string_view name(KeyId id) const { return names_[id]; }
    std::size_t size() const { return names_.size(); }

    // Numbers share their bits with a flag in the record's slots.
    static constexpr std::size_t MAX_KEYS = 1u << 16;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string_view, KeyId> ids_;
};

}  // namespace monitor
