#pragma once

#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/ranked_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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
// share one about once in 10^8 full pools).
//
// Each group is kept in order with its members' creation times beside them,
// and the trees count their nodes, so a count is a difference of two ranks
// and costs the logarithm of the pool, whatever the size of the group. A
// token filed under both its name and its symbol is also filed under the
// pair, so the earlier tokens under either key, each once, are those under
// the name plus those under the symbol less those under the pair.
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

    // Kept for the ordered trees' sake: they grow node by node.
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
    // creator (the pairs are extra, one for a token with two name keys).
    std::size_t entries() const { return names_.size() + creators_.size(); }

    // A member of a group, its creation time read once when filed.
    struct Entry {
        std::uint64_t key;
        double created;
        const TokenRecord* pooled;
    };
    // Within a key by creation time, then address, then holder (two holders
    // of one address are one token to a count, but two members of a group).
    struct Order {
        struct Time {  // the members of a key created at one time
            std::uint64_t key;
            double created;
        };
        struct Point {  // the members that are one token to a count
            std::uint64_t key;
            double created;
            std::string_view address;
        };
        bool operator()(const Entry& a, const Entry& b) const;
        bool operator()(const Entry& a, const Point& b) const;
        bool operator()(const Point& a, const Entry& b) const;
        bool operator()(const Entry& a, const Time& b) const;
        bool operator()(const Time& a, const Entry& b) const;
        bool operator()(const Entry& a, std::uint64_t key) const { return a.key < key; }
        bool operator()(std::uint64_t key, const Entry& b) const { return key < b.key; }
    };

private:
    using Group = boost::multi_index_container<Entry,
        boost::multi_index::indexed_by<
            boost::multi_index::ranked_non_unique<boost::multi_index::identity<Entry>, Order>>>;

    static std::optional<std::uint64_t> pair_of(const Filing& filing);
    static Group::const_iterator find(
        const Group& groups, std::uint64_t key, const Filing& filing, const TokenRecord* pooled);
    static bool contains(const Group& groups, std::optional<std::uint64_t> key,
        const Filing& filing, const TokenRecord& pooled);
    static std::size_t earlier_count(
        const Group& groups, std::uint64_t key, const Filing& filing, const TokenRecord& pooled);
    static void collect_later(const Group& groups, std::uint64_t key, const Filing& filing,
        const TokenRecord& pooled, std::vector<const TokenRecord*>& later);
    void add(const TokenRecord& pooled, const Filing& filing);
    void forget(const TokenRecord& pooled, const Filing& filing,
        std::vector<const TokenRecord*>* counts_fell);

    Group names_;
    Group pairs_;
    Group creators_;
};

}  // namespace monitor
