/*
 * Walks a JSON object once into a flat list of key numbers and pointers, which find then scans
 * from the front.
 */
#include "tokens/numbered_members.h"

#include <stdexcept>

namespace monitor {

NumberedMembers::NumberedMembers(const nlohmann::json& object)
{
    if (!object.is_object())
        throw std::invalid_argument("numbered members of a non-object");
    const auto& members = object.get_ref<const nlohmann::json::object_t&>();
    // Resized, not reserved, because the loop below writes through a bare pointer; 64 members stay
    // inline, 65 spill.
    if (members.size() > INLINE_MEMBERS)
        spilled_.resize(members.size());
    NumberedMember* next = spilled_.empty() ? held_.data() : spilled_.data();
    KeyId previous = NO_KEY;
    for (const auto& [name, value] : members) {
        previous = intern_key_after(previous, name).value_or(NO_KEY);
        *next++ = { previous, &name, &value };
    }
    count_ = members.size();
}

const nlohmann::json* NumberedMembers::find(const RecordKey& key) const
{
    for (const NumberedMember& member : members()) {
        // A key without a number is compared by name.
        if (key.id() ? member.id == *key.id() : *member.name == key.name())
            return member.value;
    }
    return nullptr;
}

}  // namespace monitor
