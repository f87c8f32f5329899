#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tokens/token_record.h"

namespace monitor {

// When a token was created, as the name index orders it: an unreadable or
// NaN time counts as latest.
double filed_creation_time(const CompactRecord& record);

// The pool's tokens filed under 64-bit keys, each key's members in order of
// creation time, then address, then holder (two holders of one address are
// one token to a count, but two members of a group).
//
// One Abseil flat_hash_map from the key to one word (16-byte slots). Most
// keys have one member: the word is then its holder, its creation time read
// from the record when needed. A key of two or more members points at a
// heap block of its members with their creation times, sorted, so a count
// is a binary search and a member comes or goes by a move of the block's
// tail. The block is one allocation, its size and room before its members:
// a std::vector behind the word would be a second (its own header), which
// measured about 30 B more per pooled token and a slower arrival. A leave
// leaves a tombstone in the table that its next rehash at the same size
// clears, so the table levels off under churn.
class KeyGroups {
public:
    KeyGroups() = default;
    KeyGroups(const KeyGroups&) = delete;
    KeyGroups& operator=(const KeyGroups&) = delete;
    ~KeyGroups();

    // Room for `keys` keys without growing; the table never shrinks.
    void reserve(std::size_t keys) { groups_.reserve(keys); }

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
    std::size_t keys() const { return groups_.size(); }

private:
    struct Member {
        double created;
        const TokenRecord* pooled;
    };
    // A block of `capacity` members, `size` of them in use, follows this.
    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
        Member* members() { return reinterpret_cast<Member*>(this + 1); }
        const Member* members() const { return reinterpret_cast<const Member*>(this + 1); }
        const Member* end() const { return members() + size; }
    };
    static Block* new_block(std::uint32_t capacity);
    static void delete_block(Block* block);
    static Block* reblocked(Block* block, std::uint32_t capacity);
    static std::size_t place_of(const Block& block, double created, const TokenRecord* pooled);

    // What a key holds, in the table's one word: its one member's holder
    // (holders are aligned, so its low bit is clear) or its block with the
    // low bit set. It owns nothing: KeyGroups frees the blocks.
    class Held {
    public:
        explicit Held(const TokenRecord* alone)
            : word_(reinterpret_cast<std::uintptr_t>(alone))
        {
        }
        explicit Held(Block* block)
            : word_(reinterpret_cast<std::uintptr_t>(block) | 1U)
        {
        }
        bool is_block() const { return (word_ & 1U) != 0; }
        const TokenRecord* alone() const { return reinterpret_cast<const TokenRecord*>(word_); }
        Block* block() const { return reinterpret_cast<Block*>(word_ & ~std::uintptr_t(1)); }

    private:
        std::uintptr_t word_;
    };
    static_assert(sizeof(Held) == sizeof(void*));
    static_assert(alignof(TokenRecord) > 1 && alignof(Block) > 1);

    static bool holds(Held held, double created, const TokenRecord* pooled);
    static std::size_t earlier_in(
        Held held, double created, std::string_view address, const TokenRecord* pooled);
    const Held* find(std::uint64_t key) const;

    absl::flat_hash_map<std::uint64_t, Held> groups_;
};

}  // namespace monitor
