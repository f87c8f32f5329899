#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tokens/key_groups.h"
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
// share one about once in 10^8 full pools).
//
// A key of one member keeps only its holder; a larger group is kept in
// order with its members' creation times beside them, so a count is a
// binary search in the group (see KeyGroups). The earlier tokens under either of two
// keys, each once, are those under the name plus those under the symbol less those under both, the
// pair. Only a token that may share its pair is filed under it: one whose name and symbol groups
// each hold another token (most names are their own, and then no one shares the pair).
class PoolNameIndex {
public:
    // What files a token: its keys and its creation time. Its address, which
    // orders equal times, is the pool's key and never changes.
    struct Filing {
        std::optional<std::uint64_t> name;
        std::optional<std::uint64_t> symbol;  // none when the same as the name
        std::optional<std::uint64_t> creator;
        double created = 0.0;
        bool operator==(const Filing&) const = default;
    };
    static Filing filing_of(const TokenRecord& pooled);

    // Room for `tokens` tokens of distinct names, symbols and creators: the
    // tables do not grow below it.
    void reserve(std::size_t tokens);

    // `pooled` is the pool entry's own record holder, which stays put until
    // forgotten. Its name, symbol, creator and creation time are read now
    // and must be the same when it is forgotten, unless it is refiled.
    void add(const TokenRecord& pooled);
    // Each token whose count fell (it came later under a shared name or
    // creator) is appended to `counts_fell`.
    void forget(const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell = nullptr);
    // `pooled` was filed as `before` and its record has changed since: when
    // what files it changed, it moves, and the later tokens under its old and
    // new keys go to `counts_moved`. Returns whether it moved.
    bool refile(const TokenRecord& pooled, const Filing& before,
        std::vector<const TokenRecord*>* counts_moved = nullptr);
    // The tokens that come later than `pooled` under its name or creator.
    void later_tokens(const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const;

    PoolCounts counts(const TokenRecord& pooled) const;

    // Entries in all, for tests and the benchmark: one per name key and
    // creator (the pairs are extra, one for a token with two name keys),
    // counted member by member in the tables.
    std::size_t entries() const { return names_.members() + creators_.members(); }

private:
    static std::optional<std::uint64_t> pair_of(const Filing& filing);
    void add(const TokenRecord& pooled, const Filing& filing);
    void file_pair_if_shared(const TokenRecord& pooled, const Filing& filing);
    void forget(const TokenRecord& pooled, const Filing& filing,
        std::vector<const TokenRecord*>* counts_fell);

    KeyGroups names_;
    KeyGroups pairs_;
    KeyGroups creators_;
};

}  // namespace monitor
