#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tokens/key_groups.h"
#include "tokens/token_record.h"

// The name index's groups as they were before they were kept in Abseil's
// flat_hash_map: a hand-made open-addressing table. Kept for the benchmark
// only, as the baseline measured in the same run.

namespace monitor::bench {

// The pool's tokens filed under 64-bit keys, each key's members in order of
// creation time, then address, then holder (two holders of one address are
// one token to a count, but two members of a group).
//
// One flat table of 16-byte slots, probed linearly and closed up on erase
// (no tombstones, so it levels off under churn). Most keys have one member,
// and few more than a pair: up to `MOST_IN_SLOTS` members each take a slot
// of their own holding the key and the holder, their creation times read
// from the records when needed. A larger group takes one slot pointing at a
// heap block of its members with their creation times, sorted, so a count
// is a binary search and a member comes or goes by a move of the block's
// tail. A group falls back to slots at two members, not three, so that one
// coming and going at the edge does not allocate each time.
class ProbedKeyGroups {
public:
    ProbedKeyGroups() = default;
    ProbedKeyGroups(const ProbedKeyGroups&) = delete;
    ProbedKeyGroups& operator=(const ProbedKeyGroups&) = delete;
    ~ProbedKeyGroups();

    // Room for `keys` keys without growing; the table never shrinks.
    void reserve(std::size_t keys);

    // Files `pooled`, created at `created`, under `key`: tells the token
    // that was alone under the key before, if one was, and whether `pooled`
    // now shares the key.
    struct Inserted {
        const TokenRecord* alone = nullptr;
        bool shared = false;
    };
    Inserted insert(std::uint64_t key, double created, const TokenRecord* pooled);
    // Members are found by creation time and holder, not by address: the
    // record may have changed since it was filed. Returns whether it was.
    bool erase(std::uint64_t key, double created, const TokenRecord* pooled);
    bool contains(std::uint64_t key, double created, const TokenRecord* pooled) const;

    std::size_t size_of(std::uint64_t key) const;
    // Members before the point (`created`, `address`) under `key`; `pooled`
    // is the asking token, which is never before itself.
    std::size_t earlier(std::uint64_t key, double created, std::string_view address,
        const TokenRecord* pooled) const;
    // The same, none when `pooled` is not filed under `key`: one look.
    std::optional<std::size_t> earlier_if_filed(std::uint64_t key, double created,
        std::string_view address, const TokenRecord* pooled) const;
    // The members after `pooled` under `key`, but for those of its own
    // creation time and address.
    void collect_later(std::uint64_t key, double created, const TokenRecord* pooled,
        std::vector<const TokenRecord*>& later) const;

    // Members in all (walks the table), and keys in use.
    std::size_t members() const;
    std::size_t keys() const { return used_; }

    static constexpr std::size_t MOST_IN_SLOTS = 3;

private:
    struct Member {
        double created;
        const TokenRecord* pooled;
    };
    // A block of `capacity` members, `size` of them in use, follows this.
    struct Group {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    // `held` is 0 when empty, a holder (even), or a Group with its low bit set.
    struct Slot {
        std::uint64_t key;
        std::uintptr_t held;
    };

    static bool is_group(std::uintptr_t held) { return (held & 1U) != 0; }
    static Group* group_of(std::uintptr_t held) { return reinterpret_cast<Group*>(held - 1U); }
    static const TokenRecord* holder_of(std::uintptr_t held)
    {
        return reinterpret_cast<const TokenRecord*>(held);
    }
    static Member* members_of(Group* group) { return reinterpret_cast<Member*>(group + 1); }
    static const Member* members_of(const Group* group)
    {
        return reinterpret_cast<const Member*>(group + 1);
    }
    static Group* new_group(std::uint32_t capacity);
    static void delete_group(Group* group);
    static Group* regrouped(Group* group, std::uint32_t capacity);
    static std::size_t place_of(const Group& group, double created, const TokenRecord* pooled);

    // A key's members: its block's slot, or the slots of its members.
    struct Found {
        std::size_t block = 0;
        std::size_t count = 0;
        std::size_t places[MOST_IN_SLOTS] = {};
    };
    Found locate(std::uint64_t key) const;
    std::size_t earlier_in(const Found& found, double created, std::string_view address,
        const TokenRecord* pooled) const;
    const TokenRecord* slot_holder(std::size_t slot) const { return holder_of(slots_[slot].held); }
    Group* block_at(std::size_t slot) const { return group_of(slots_[slot].held); }
    void place(std::uint64_t key, std::uintptr_t held);
    void remove(std::size_t slot);
    void into_block(std::uint64_t key, const Found& found, const Member& filed);
    void into_slots(std::uint64_t key, std::size_t block);

    std::size_t home_of(std::uint64_t key) const;
    std::size_t next(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }
    void close_up(std::size_t hole);
    void rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace monitor::bench
