/*
 * Numbers names in the order given and looks them up through a hash map whose keys are views into
 * the stored strings.
 */
#include "record/key_table.h"

#include <algorithm>

namespace monitor {

KeyTable::KeyTable(std::span<const std::string_view> names)
{
    // Reserved up front, so the names never move and the views stay valid.
    names_.reserve(std::min(names.size(), MAX_KEYS));
    for (const std::string_view name : names) {
        if (names_.size() == MAX_KEYS)
            break;
        // A repeat uses up no number: "a", "b", "a", "c" become 0, 1 and 2.
        if (ids_.contains(name))
            continue;
        const std::string& kept = names_.emplace_back(name);
        ids_.emplace(kept, static_cast<KeyId>(names_.size() - 1));
    }
}

const KeyTable& KeyTable::none()
{
    static const KeyTable empty({});
    return empty;
}

std::optional<KeyId> KeyTable::find(std::string_view name) const
{
    const auto hit = ids_.find(name);
    if (hit == ids_.end())
        return std::nullopt;
    return hit->second;
}

}  // namespace monitor
