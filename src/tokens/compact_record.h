#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tokens/field_value.h"
#include "tokens/numbered_members.h"
#include "tokens/record_blocks.h"
#include "tokens/record_key_names.h"

namespace monitor {

// A JSON object held compactly: one allocation holds a flat array of 16-byte
// slots, sorted by interned key number, and behind it the bytes of the texts
// that do not fit in a slot. Keys are interned names (see record_key_names.h);
// numbers, booleans and texts of up to 8 bytes live in the slot itself (a
// short text that replaced a longer one keeps the longer one's place, as
// amounts waver in length); a nested object is a compact record of its own
// and an array, rare in a token, is kept as the JSON it came as. Every value
// keeps its kind and its value as received.
//
// A FieldValue read from a record points into it and is valid until the
// record is next written.
class CompactRecord {
public:
    CompactRecord() = default;
    // The members of `object`, with room for `spare_slots` more keys and
    // `spare_bytes` more bytes of text before the record must grow; throws
    // std::invalid_argument for a non-object.
    explicit CompactRecord(
        const nlohmann::json& object, std::size_t spare_slots = 0, std::size_t spare_bytes = 0);
    CompactRecord(const CompactRecord& other);
    CompactRecord(CompactRecord&& other) noexcept;
    CompactRecord& operator=(CompactRecord other) noexcept;
    ~CompactRecord();

    // A nested record's header (a token's socials, its narrative) is cut
    // from the record blocks too: 32 bytes there against 48 in the general
    // heap, beside the headers of the records built before it.
    static void* operator new(std::size_t bytes) { return allocate_record_block(bytes); }
    static void operator delete(void* header, std::size_t bytes)
    {
        free_record_block(header, bytes);
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    bool contains(std::string_view key) const { return find(key).has_value(); }
    std::optional<FieldValue> find(std::string_view key) const;
    std::optional<FieldValue> find(const RecordKey& key) const;
    // A copy of member `key` as JSON; throws std::out_of_range when absent.
    nlohmann::json at(std::string_view key) const;

    // Inserts or replaces member `key` with a copy of `value`.
    void set(std::string_view key, const FieldValue& value);
    void set(const RecordKey& key, const FieldValue& value);
    void erase(std::string_view key);
    // Sets every member of the object `update`, in its order; throws
    // std::invalid_argument for a non-object.
    void merge(const nlohmann::json& update);
    void merge(const NumberedMembers& update);

    nlohmann::json to_json() const;
    // Calls visit(key, value) for each member, in no particular order.
    template <typename Visit>
    void for_each(Visit visit) const
    {
        for (std::uint32_t i = 0; i < count_; ++i)
            visit(key_of(slots_[i]), value_of(slots_[i]));
    }

    // Asks the processor to fetch half of the record's block into the cache
    // (0: the first half, 1: the rest), ahead of a run of reads and writes.
    // Asked for at two moments, the block's lines do not all queue at once
    // for the processor's few outstanding fetches.
    void prefetch_half(int half) const;

    // Heap bytes this record holds, nested records included.
    std::size_t allocated_bytes() const;

private:
    struct Slot {
        KeyId key;  // an interned number, or NAMED_KEY | offset of the name
        FieldKind kind;
        std::uint8_t inline_length;  // of a text held in `payload`, or OUT_OF_LINE
        std::uint16_t spare;  // of a text in the arena: free bytes its place holds after it
        std::uint64_t payload;  // number bits, inline text, arena span or owned container

        bool spans_arena() const;
        bool owns_pointer() const;
        // The arena bytes the slot's place takes: its text and the spare after it.
        std::uint32_t held_bytes() const;
        // The spare a longer text gets when it moves out of this slot's place.
        std::uint16_t spare_when_outgrown(std::size_t length) const;
    };
    static_assert(sizeof(Slot) == 16);

    std::string_view key_of(const Slot& slot) const;
    FieldValue value_of(const Slot& slot) const;
    std::uint32_t index_of(std::string_view key) const;
    std::uint32_t index_of(const RecordKey& key) const;
    // Inline, as the store looks up some thirty keys per update.
    [[gnu::always_inline]] inline std::uint32_t index_of(KeyId id) const;
    std::uint32_t index_by_search(KeyId id) const;
    std::uint32_t index_of_named(std::string_view key) const;
    void put(std::string_view key, std::optional<KeyId> id, const FieldValue& value);
    bool overwrite(KeyId id, const nlohmann::json& value);
    bool overwrite_scalar(KeyId id, const FieldValue& value);
    Slot* lower_bound(KeyId id) const;
    std::uint32_t insert_slot(std::string_view key, std::optional<KeyId> id);
    Slot filled(const Slot& slot, const FieldValue& value);
    void fill_text(Slot& fresh, const Slot& old, std::string_view text);
    void release(Slot& slot);
    bool fits_in_place(const Slot& slot, std::size_t text_bytes) const;
    bool in_own_block(const char* byte) const;
    std::uint64_t append_name(std::string_view name);
    std::uint64_t append_text(std::string_view text, std::uint16_t spare);
    char* arena() const { return reinterpret_cast<char*>(slots_ + capacity_); }
    std::size_t block_bytes() const { return capacity_ * sizeof(Slot) + arena_capacity_; }
    void reserve(std::uint32_t slots, std::size_t arena_bytes);
    void rebuild(std::uint32_t slot_capacity, std::size_t arena_capacity);

    Slot* slots_ = nullptr;  // the one allocation: slots, then the arena
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t named_count_ = 0;  // slots with a name of their own, at the end
    std::uint32_t arena_capacity_ = 0;
    std::uint32_t arena_used_ = 0;
    std::uint32_t arena_garbage_ = 0;
};

}  // namespace monitor
