#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tokens/token_record.h"

namespace monitor {

// How many tokens still in the pool share a token's name and its creator,
// counting it: 1 for the first of its name (the original), n for the n-th.
// None where the record gives nothing to compare (no name or symbol, no
// creator) or the token is not indexed.
struct PoolCounts {
    std::optional<std::uint32_t> same_name;
    std::optional<std::uint32_t> same_creator;
    bool operator==(const PoolCounts&) const = default;
};

// The pool's tokens by normalised name and symbol (one key space: a copy
// often takes the original's symbol for its name) and by `devAddress`.
// "Earlier" is by `createTime` (an unreadable one counts as latest), equal
// times by address; counts are read live, so they fall as earlier tokens
// leave. Names and creators are kept as 64-bit digests (two different names
// share one about once in 10^8 full pools); an entry is one pointer to the
// pool entry's record, so a token costs three entries of 32 bytes.
class PoolNameIndex {
public:
    // Buckets for `tokens` tokens, so the index never rehashes below them.
    void reserve(std::size_t tokens);

    // `pooled` is the pool entry's own record holder, which stays put until
    // forgotten. Its name, symbol, creator and creation time are read now
    // and must be the same when it is forgotten: forget it before they
    // change and add it again after.
    void add(const TokenRecord& pooled);
    // Each token whose count fell (it came later under a shared name or
    // creator) is appended to `counts_fell`.
    void forget(const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell = nullptr);
    // The tokens that come later than `pooled` under its name or creator.
    void later_tokens(const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const;

    PoolCounts counts(const TokenRecord& pooled) const;

    // Entries in all, for tests and the benchmark: one per name key and creator.
    std::size_t entries() const { return names_.size() + creators_.size(); }

private:
    using Groups = std::unordered_multimap<std::uint64_t, const TokenRecord*>;
    struct Keys {
        std::optional<std::uint64_t> name;
        std::optional<std::uint64_t> symbol;  // none when the same as the name
        std::optional<std::uint64_t> creator;
    };
    static Keys keys_of(const TokenRecord& pooled);
    static bool contains(const Groups& groups, std::uint64_t key, const TokenRecord* pooled);
    static void erase(Groups& groups, std::uint64_t key, const TokenRecord* pooled);
    static void collect_later(const Groups& groups, std::uint64_t key, const TokenRecord& pooled,
        std::vector<const TokenRecord*>& later);

    Groups names_;
    Groups creators_;
};

}  // namespace monitor
