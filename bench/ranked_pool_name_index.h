#pragma once

// The name index as it was before its groups were kept in one flat table:
// three Boost.MultiIndex ranked (order-statistic) trees of every filing, a
// count a difference of two ranks. Kept for the benchmark only, as the
// baseline measured in the same run.

#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/ranked_index.hpp>
#include <boost/multi_index_container.hpp>

#include "tokens/name_key.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace monitor::bench {

class RankedPoolNameIndex {
public:
    using Filing = PoolNameIndex::Filing;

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

namespace ranked_index {

inline std::string_view address_of(const CompactRecord& record)
{
    const auto address = record.find(CONTRACT_ADDRESS_KEY);
    return address && address->is_string() ? address->as_text() : std::string_view();
}

inline std::string_view address_of(const RankedPoolNameIndex::Entry& entry)
{
    return address_of(**entry.pooled);
}

// A strong mix, so that the pair {a, b} and another pair meet about as
// seldom as two names do.
inline std::uint64_t mixed(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

}  // namespace ranked_index

using namespace ranked_index;

inline bool RankedPoolNameIndex::Order::operator()(const Entry& a, const Entry& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    const std::string_view a_address = address_of(a);
    const std::string_view b_address = address_of(b);
    if (a_address != b_address)
        return a_address < b_address;
    return std::less<>()(a.pooled, b.pooled);
}

inline bool RankedPoolNameIndex::Order::operator()(const Entry& a, const Point& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    return address_of(a) < b.address;
}

inline bool RankedPoolNameIndex::Order::operator()(const Point& a, const Entry& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    return a.address < address_of(b);
}

inline bool RankedPoolNameIndex::Order::operator()(const Entry& a, const Time& b) const
{
    return std::tie(a.key, a.created) < std::tie(b.key, b.created);
}

inline bool RankedPoolNameIndex::Order::operator()(const Time& a, const Entry& b) const
{
    return std::tie(a.key, a.created) < std::tie(b.key, b.created);
}

inline std::optional<std::uint64_t> RankedPoolNameIndex::pair_of(const Filing& filing)
{
    if (!filing.name || !filing.symbol)
        return std::nullopt;
    const auto [low, high] = std::minmax(*filing.name, *filing.symbol);
    return mixed(low ^ mixed(high));
}

inline void RankedPoolNameIndex::reserve(std::size_t) { }

inline void RankedPoolNameIndex::add(const TokenRecord& pooled)
{
    if (pooled)
        add(pooled, PoolNameIndex::filing_of(pooled));
}

inline void RankedPoolNameIndex::add(const TokenRecord& pooled, const Filing& filing)
{
    for (const auto& [groups, key] :
        { std::pair { &names_, filing.name }, std::pair { &names_, filing.symbol },
            std::pair { &pairs_, pair_of(filing) }, std::pair { &creators_, filing.creator } }) {
        if (key)
            groups->insert(Entry { *key, filing.created, &pooled });
    }
}

inline RankedPoolNameIndex::Group::const_iterator RankedPoolNameIndex::find(
    const Group& groups, std::uint64_t key, const Filing& filing, const TokenRecord* pooled)
{
    // Only the members created at its time are looked at, not their
    // addresses: the record may have changed since it was filed.
    for (auto member = groups.lower_bound(Order::Time { key, filing.created }, Order());
         member != groups.end() && member->key == key && member->created == filing.created;
         ++member) {
        if (member->pooled == pooled)
            return member;
    }
    return groups.end();
}

inline bool RankedPoolNameIndex::contains(const Group& groups, std::optional<std::uint64_t> key,
    const Filing& filing, const TokenRecord& pooled)
{
    return key && find(groups, *key, filing, &pooled) != groups.end();
}

inline std::size_t RankedPoolNameIndex::earlier_count(
    const Group& groups, std::uint64_t key, const Filing& filing, const TokenRecord& pooled)
{
    const Order::Point point { key, filing.created, address_of(*pooled) };
    return groups.rank(groups.lower_bound(point, Order()))
        - groups.rank(groups.lower_bound(key, Order()));
}

// The members after `pooled`'s place under `key`: they are the ones whose
// count it is part of.
inline void RankedPoolNameIndex::collect_later(const Group& groups, std::uint64_t key,
    const Filing& filing, const TokenRecord& pooled, std::vector<const TokenRecord*>& later)
{
    auto member = find(groups, key, filing, &pooled);
    if (member == groups.end())
        return;
    const auto last = groups.upper_bound(key, Order());
    for (++member; member != last; ++member) {
        if (member->created != filing.created || address_of(*member) != address_of(*pooled))
            later.push_back(member->pooled);
    }
}

inline void RankedPoolNameIndex::later_tokens(
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const
{
    if (!pooled)
        return;
    const Filing filing = PoolNameIndex::filing_of(pooled);
    for (const auto& [groups, key] : { std::pair { &names_, filing.name },
             std::pair { &names_, filing.symbol }, std::pair { &creators_, filing.creator } }) {
        if (key)
            collect_later(*groups, *key, filing, pooled, later);
    }
}

inline void RankedPoolNameIndex::forget(
    const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell)
{
    if (pooled)
        forget(pooled, PoolNameIndex::filing_of(pooled), counts_fell);
}

inline void RankedPoolNameIndex::forget(
    const TokenRecord& pooled, const Filing& filing, std::vector<const TokenRecord*>* counts_fell)
{
    for (const auto& [groups, key] :
        { std::pair { &names_, filing.name }, std::pair { &names_, filing.symbol },
            std::pair { &pairs_, pair_of(filing) }, std::pair { &creators_, filing.creator } }) {
        if (!key)
            continue;
        if (counts_fell && groups != &pairs_)
            collect_later(*groups, *key, filing, pooled, *counts_fell);
        if (const auto member = find(*groups, *key, filing, &pooled); member != groups->end())
            groups->erase(member);
    }
}

inline bool RankedPoolNameIndex::refile(
    const TokenRecord& pooled, const Filing& before, std::vector<const TokenRecord*>* counts_moved)
{
    if (!pooled)
        return false;
    const Filing now = PoolNameIndex::filing_of(pooled);
    if (now == before)
        return false;
    forget(pooled, before, counts_moved);
    add(pooled, now);
    if (counts_moved)
        later_tokens(pooled, *counts_moved);
    return true;
}

inline PoolCounts RankedPoolNameIndex::counts(const TokenRecord& pooled) const
{
    if (!pooled)
        return {};
    const Filing filing = PoolNameIndex::filing_of(pooled);
    PoolCounts counts;
    if (contains(names_, filing.name, filing, pooled)) {
        // The earlier tokens under either key, each once.
        std::size_t before = earlier_count(names_, *filing.name, filing, pooled);
        if (const auto pair = pair_of(filing)) {
            before += earlier_count(names_, *filing.symbol, filing, pooled);
            // Never below none, should two pairs ever share a digest.
            before -= std::min(before, earlier_count(pairs_, *pair, filing, pooled));
        }
        counts.same_name = static_cast<std::uint32_t>(before + 1);
    }
    if (contains(creators_, filing.creator, filing, pooled))
        counts.same_creator = static_cast<std::uint32_t>(
            earlier_count(creators_, *filing.creator, filing, pooled) + 1);
    return counts;
}

}  // namespace monitor::bench
