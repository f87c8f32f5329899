#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tokens/record_key_names.h"

namespace monitor {

// One member of a JSON object with its key's interned number (NO_KEY when
// the name table had no room for it).
struct NumberedMember {
    KeyId id;
    const std::string* name;
    const nlohmann::json* value;
};

// The members of a JSON object, in its order, each key numbered once. An
// update is read several times: the store looks up a few of its values and
// then merges all of them into a record. Walking the object's tree once and
// then reading a flat list spares the tree searches, whose string
// comparisons the processor cannot predict. A record is built from its
// object the same way, sized and then filled from one walk.
//
// Points into the object, which must outlive it and stay unchanged.
class NumberedMembers {
public:
    // Throws std::invalid_argument for a non-object.
    explicit NumberedMembers(const nlohmann::json& object);
    NumberedMembers(const NumberedMembers&) = delete;
    NumberedMembers& operator=(const NumberedMembers&) = delete;

    std::span<const NumberedMember> members() const { return { data(), count_ }; }
    // The value of member `key`, or nullptr when absent.
    const nlohmann::json* find(const RecordKey& key) const;

private:
    // Updates bring about fifteen keys and new tokens about fifty; a larger
    // object spills to the heap.
    static constexpr std::size_t INLINE_MEMBERS = 64;

    const NumberedMember* data() const { return spilled_.empty() ? held_.data() : spilled_.data(); }

    std::array<NumberedMember, INLINE_MEMBERS> held_;
    std::vector<NumberedMember> spilled_;
    std::size_t count_ = 0;
};

}  // namespace monitor
