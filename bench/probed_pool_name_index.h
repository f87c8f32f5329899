#pragma once

// The name index as it was on the hand-made open-addressing table
// (ProbedKeyGroups), before its groups were kept in Abseil's flat_hash_map:
// the same index over the older table. Kept for the benchmark only, as the
// baseline measured in the same run.

#include "probed_key_groups.h"
#include "tokens/name_key.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace monitor::bench {

namespace probed {

inline const FieldValue ABSENT;

// Only a text names a token or its creator; any other value gives no key.
inline std::optional<std::uint64_t> key_of(
    const FieldValue& record, std::string_view field, bool as_name)
{
    const FieldValue value = field_or(record, field, ABSENT);
    if (!value.is_string())
        return std::nullopt;
    return as_name ? name_key(value.as_text()) : text_key(value.as_text());
}

inline std::string_view address_of(const CompactRecord& record)
{
    const auto address = record.find(CONTRACT_ADDRESS_KEY);
    return address && address->is_string() ? address->as_text() : std::string_view();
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

}  // namespace probed

class ProbedPoolNameIndex {
public:
    using Filing = PoolNameIndex::Filing;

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

    // Entries in all: one per name key and creator (the pairs are extra).
    std::size_t entries() const { return names_.members() + creators_.members(); }

private:
    static std::optional<std::uint64_t> pair_of(const Filing& filing);
    void add(const TokenRecord& pooled, const Filing& filing);
    void file_pair_if_shared(const TokenRecord& pooled, const Filing& filing);
    void forget(const TokenRecord& pooled, const Filing& filing,
        std::vector<const TokenRecord*>* counts_fell);

    ProbedKeyGroups names_;
    ProbedKeyGroups pairs_;
    ProbedKeyGroups creators_;
};

inline std::optional<std::uint64_t> ProbedPoolNameIndex::pair_of(const Filing& filing)
{
    if (!filing.name || !filing.symbol)
        return std::nullopt;
    const auto [low, high] = std::minmax(*filing.name, *filing.symbol);
    return probed::mixed(low ^ probed::mixed(high));
}

inline void ProbedPoolNameIndex::reserve(std::size_t tokens)
{
    names_.reserve(2 * tokens);
    creators_.reserve(tokens);
}

inline void ProbedPoolNameIndex::add(const TokenRecord& pooled)
{
    if (pooled)
        add(pooled, PoolNameIndex::filing_of(pooled));
}

inline void ProbedPoolNameIndex::add(const TokenRecord& pooled, const Filing& filing)
{
    bool shares_both = true;
    for (const auto key : { filing.name, filing.symbol }) {
        if (!key)
            continue;
        const ProbedKeyGroups::Inserted inserted = names_.insert(*key, filing.created, &pooled);
        shares_both = shares_both && inserted.shared;
        // A token alone under the key until now may now share its pair.
        if (inserted.alone)
            file_pair_if_shared(*inserted.alone, PoolNameIndex::filing_of(*inserted.alone));
    }
    if (filing.creator)
        creators_.insert(*filing.creator, filing.created, &pooled);
    if (shares_both)
        file_pair_if_shared(pooled, filing);
}

// Filed under its pair once its name and its symbol each have another
// token: anyone sharing the pair shares both, so no count misses it.
// It stays filed until it leaves, which counts nothing wrong.
inline void ProbedPoolNameIndex::file_pair_if_shared(
    const TokenRecord& pooled, const Filing& filing)
{
    const auto pair = pair_of(filing);
    if (!pair || names_.size_of(*filing.name) < 2 || names_.size_of(*filing.symbol) < 2
        || pairs_.contains(*pair, filing.created, &pooled))
        return;
    pairs_.insert(*pair, filing.created, &pooled);
}

inline void ProbedPoolNameIndex::later_tokens(
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const
{
    if (!pooled)
        return;
    const Filing filing = PoolNameIndex::filing_of(pooled);
    for (const auto& [groups, key] : { std::pair { &names_, filing.name },
             std::pair { &names_, filing.symbol }, std::pair { &creators_, filing.creator } }) {
        if (key)
            groups->collect_later(*key, filing.created, &pooled, later);
    }
}

inline void ProbedPoolNameIndex::forget(
    const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell)
{
    if (pooled)
        forget(pooled, PoolNameIndex::filing_of(pooled), counts_fell);
}

inline void ProbedPoolNameIndex::forget(
    const TokenRecord& pooled, const Filing& filing, std::vector<const TokenRecord*>* counts_fell)
{
    for (const auto& [groups, key] : { std::pair { &names_, filing.name },
             std::pair { &names_, filing.symbol }, std::pair { &creators_, filing.creator } }) {
        if (!key)
            continue;
        if (counts_fell)
            groups->collect_later(*key, filing.created, &pooled, *counts_fell);
        groups->erase(*key, filing.created, &pooled);
    }
    if (const auto pair = pair_of(filing))
        pairs_.erase(*pair, filing.created, &pooled);
}

inline bool ProbedPoolNameIndex::refile(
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

inline PoolCounts ProbedPoolNameIndex::counts(const TokenRecord& pooled) const
{
    if (!pooled)
        return {};
    const Filing filing = PoolNameIndex::filing_of(pooled);
    const std::string_view address = probed::address_of(*pooled);
    PoolCounts counts;
    if (filing.name) {
        if (auto before = names_.earlier_if_filed(*filing.name, filing.created, address, &pooled)) {
            // The earlier tokens under either key, each once.
            if (const auto pair = pair_of(filing)) {
                *before += names_.earlier(*filing.symbol, filing.created, address, &pooled);
                // Never below none, should two pairs ever share a digest.
                *before
                    -= std::min(*before, pairs_.earlier(*pair, filing.created, address, &pooled));
            }
            counts.same_name = static_cast<std::uint32_t>(*before + 1);
        }
    }
    if (filing.creator) {
        if (const auto before
            = creators_.earlier_if_filed(*filing.creator, filing.created, address, &pooled))
            counts.same_creator = static_cast<std::uint32_t>(*before + 1);
    }
    return counts;
}

}  // namespace monitor::bench
