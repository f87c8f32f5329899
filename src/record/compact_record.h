#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "record/field_value.h"
#include "record/key_table.h"

namespace monitor {

// A JSON object held compactly: one allocation holds a flat array of 16-byte
// slots and behind it the bytes of the texts that do not fit in a slot. A key
// in the record's KeyTable is stored as its number, any other name in the
// record itself; numbers, booleans and texts of up to 8 bytes live in the
// slot; a nested object is a compact record of its own (same table) and an
// array, rare in a token, is kept as the JSON it came as. Every value keeps
// its kind and its value as received.
//
// A parsed JSON object costs several times its text; this costs about its
// text, which is what lets a pool of a few hundred thousand tokens fit.
//
// A FieldValue read from a record points into it and is valid until the
// record is next written.
class CompactRecord {
public:
    CompactRecord() = default;
    // The members of `object`, with room for `spare_slots` more keys and
    // `spare_bytes` more bytes of text before the record must grow; throws
    // std::invalid_argument for a non-object. `keys` must outlive the record.
    explicit CompactRecord(const nlohmann::json& object, const KeyTable& keys = KeyTable::none(),
        std::size_t spare_slots = 0, std::size_t spare_bytes = 0);
    CompactRecord(const CompactRecord& other);
    CompactRecord(CompactRecord&& other) noexcept;
    CompactRecord& operator=(CompactRecord other) noexcept;
    ~CompactRecord();

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const KeyTable& keys() const { return *keys_; }

    bool contains(std::string_view key) const { return find(key).has_value(); }
    std::optional<FieldValue> find(std::string_view key) const;
    // A copy of member `key` as JSON; throws std::out_of_range when absent.
    nlohmann::json at(std::string_view key) const;

    // Inserts or replaces member `key` with a copy of `value`: the one way
    // a value gets into a record. A value identical() to the one held is
    // not written again, so nothing moves; returns whether the record
    // changed.
    bool set(std::string_view key, const FieldValue& value);
    void erase(std::string_view key);
    // Sets every member of the object `update`, calling changed(name) for
    // each member that was absent or held another value; throws
    // std::invalid_argument for a non-object.
    template <typename Changed>
    void merge(const nlohmann::json& update, Changed changed)
    {
        for (const auto& [name, value] : members_of(update)) {
            if (set(name, FieldValue(value)))
                changed(std::string_view(name));
        }
    }
    // The same; returns whether any member changed.
    bool merge(const nlohmann::json& update);

    nlohmann::json to_json() const;
    // Calls visit(key, value) for each member, in no particular order.
    template <typename Visit>
    void for_each(Visit visit) const
    {
        for (std::uint32_t i = 0; i < count_; ++i)
            visit(key_of(slots_[i]), value_of(slots_[i]));
    }

    // Heap bytes this record holds, nested records included.
    std::size_t allocated_bytes() const;

private:
    struct Slot {
        std::uint32_t key;  // a table number, or NAMED_KEY | arena offset of the name
        FieldKind kind;
        std::uint8_t inline_length;  // of a text held in `payload`, or OUT_OF_LINE
        std::uint16_t spare;  // of a text in the arena: free bytes its place holds after it
        std::uint64_t payload;  // number bits, inline text, arena span or owned container

        bool spans_arena() const;
        bool owns_pointer() const;
        // The arena bytes the slot's place takes: its text and the spare after it.
        std::uint32_t held_bytes() const;
    };
    static_assert(sizeof(Slot) == 16);

    static const nlohmann::json::object_t& members_of(const nlohmann::json& update);
    std::string_view key_of(const Slot& slot) const;
    FieldValue value_of(const Slot& slot) const;
    // The slot's index, or count_ when absent.
    std::uint32_t index_of(std::string_view key, std::optional<KeyId> id) const;
    Slot* lower_bound(KeyId id) const;
    std::uint32_t insert_slot(std::string_view key, std::optional<KeyId> id);
    void write(Slot& slot, const FieldValue& value);
    void fill_text(Slot& fresh, const Slot& old, std::string_view text);
    void release(Slot& slot);
    bool in_own_block(const char* byte) const;
    std::uint32_t append_name(std::string_view name);
    std::uint32_t append_text(std::string_view text, std::uint16_t spare);
    char* arena() const { return reinterpret_cast<char*>(slots_ + capacity_); }
    std::size_t block_bytes() const { return capacity_ * sizeof(Slot) + arena_capacity_; }
    void reserve(std::uint32_t slots, std::size_t arena_bytes);
    void rebuild(std::uint32_t slot_capacity, std::size_t arena_capacity);

    const KeyTable* keys_ = &KeyTable::none();
    Slot* slots_ = nullptr;  // the one allocation: slots, then the arena
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t named_count_ = 0;  // slots with a name of their own, at the end
    std::uint32_t arena_capacity_ = 0;
    std::uint32_t arena_used_ = 0;
    std::uint32_t arena_garbage_ = 0;  // bytes of replaced texts and names, freed by a rebuild
};

}  // namespace monitor
