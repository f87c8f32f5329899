#pragma once

// The name index as it was before its groups were kept in ranked trees:
// each group a run of a hash multimap, scanned whole (each member's creation
// time read from its record) by a count, a forget or a look for later tokens.
// Kept for the benchmark only, as the baseline measured in the same run.

#include "tokens/name_key.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace monitor::bench {

class ListPoolNameIndex {
public:
    void reserve(std::size_t tokens);
    void add(const TokenRecord& pooled);
    void forget(const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell = nullptr);
    void later_tokens(const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const;
    PoolCounts counts(const TokenRecord& pooled) const;
    std::size_t entries() const { return names_.size() + creators_.size(); }

private:
    using Groups = std::unordered_multimap<std::uint64_t, const TokenRecord*>;
    struct Keys {
        std::optional<std::uint64_t> name;
        std::optional<std::uint64_t> symbol;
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

namespace list_index {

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

inline double created_of(const FieldValue& record)
{
    try {
        const double created = coerce_float(field_or(record, CREATE_TIME_KEY, ABSENT));
        return std::isnan(created) ? std::numeric_limits<double>::infinity() : created;
    } catch (const ConversionError&) {
        return std::numeric_limits<double>::infinity();
    }
}

inline std::string_view address_of(const FieldValue& record)
{
    const FieldValue address = field_or(record, CONTRACT_ADDRESS_KEY, ABSENT);
    return address.is_string() ? address.as_text() : std::string_view();
}

// Whether `a` came before `b`: created earlier, equal times by address.
inline bool earlier(const TokenRecord& a, const TokenRecord& b)
{
    const FieldValue left(*a);
    const FieldValue right(*b);
    const double a_created = created_of(left);
    const double b_created = created_of(right);
    if (a_created != b_created)
        return a_created < b_created;
    return address_of(left) < address_of(right);
}

}  // namespace list_index

using namespace list_index;

inline ListPoolNameIndex::Keys ListPoolNameIndex::keys_of(const TokenRecord& pooled)
{
    const FieldValue record(*pooled);
    Keys keys;
    keys.name = key_of(record, NAME_KEY, true);
    keys.symbol = key_of(record, SYMBOL_KEY, true);
    if (keys.symbol == keys.name && keys.name)
        keys.symbol.reset();
    if (!keys.name) {
        keys.name = keys.symbol;
        keys.symbol.reset();
    }
    keys.creator = key_of(record, DEV_ADDRESS_KEY, false);
    return keys;
}

inline void ListPoolNameIndex::reserve(std::size_t tokens)
{
    // Two names a token at most, chains of two on average: a bucket costs
    // 8 bytes, an entry 32.
    names_.max_load_factor(2.0F);
    names_.reserve(tokens * 2);
    creators_.max_load_factor(2.0F);
    creators_.reserve(tokens);
}

inline void ListPoolNameIndex::add(const TokenRecord& pooled)
{
    if (!pooled)
        return;
    const Keys keys = keys_of(pooled);
    for (const auto& key : { keys.name, keys.symbol }) {
        if (key)
            names_.emplace(*key, &pooled);
    }
    if (keys.creator)
        creators_.emplace(*keys.creator, &pooled);
}

inline bool ListPoolNameIndex::contains(
    const Groups& groups, std::uint64_t key, const TokenRecord* pooled)
{
    const auto [first, last] = groups.equal_range(key);
    return std::any_of(first, last, [&](const auto& member) { return member.second == pooled; });
}

inline void ListPoolNameIndex::erase(Groups& groups, std::uint64_t key, const TokenRecord* pooled)
{
    const auto [first, last] = groups.equal_range(key);
    for (auto member = first; member != last; ++member) {
        if (member->second == pooled) {
            groups.erase(member);
            return;
        }
    }
}

inline void ListPoolNameIndex::collect_later(const Groups& groups, std::uint64_t key,
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later)
{
    const auto [first, last] = groups.equal_range(key);
    for (auto member = first; member != last; ++member) {
        if (member->second != &pooled && earlier(pooled, *member->second))
            later.push_back(member->second);
    }
}

inline void ListPoolNameIndex::later_tokens(
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const
{
    if (!pooled)
        return;
    const Keys keys = keys_of(pooled);
    for (const auto& [groups, key] : { std::pair { &names_, keys.name },
             std::pair { &names_, keys.symbol }, std::pair { &creators_, keys.creator } }) {
        if (key && contains(*groups, *key, &pooled))
            collect_later(*groups, *key, pooled, later);
    }
}

inline void ListPoolNameIndex::forget(
    const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell)
{
    if (!pooled)
        return;
    const Keys keys = keys_of(pooled);
    for (const auto& [groups, key] : { std::pair { &names_, keys.name },
             std::pair { &names_, keys.symbol }, std::pair { &creators_, keys.creator } }) {
        if (!key)
            continue;
        erase(*groups, *key, &pooled);
        if (counts_fell)
            collect_later(*groups, *key, pooled, *counts_fell);
    }
}

inline PoolCounts ListPoolNameIndex::counts(const TokenRecord& pooled) const
{
    if (!pooled)
        return {};
    const Keys keys = keys_of(pooled);
    PoolCounts counts;
    if (keys.name && contains(names_, *keys.name, &pooled)) {
        // The earlier tokens under either key, each once.
        std::vector<const TokenRecord*> before;
        for (const auto& key : { keys.name, keys.symbol }) {
            if (!key)
                continue;
            const auto [first, last] = names_.equal_range(*key);
            for (auto member = first; member != last; ++member) {
                if (member->second != &pooled && earlier(*member->second, pooled))
                    before.push_back(member->second);
            }
        }
        std::sort(before.begin(), before.end());
        const auto distinct = std::unique(before.begin(), before.end()) - before.begin();
        counts.same_name = static_cast<std::uint32_t>(distinct + 1);
    }
    if (keys.creator && contains(creators_, *keys.creator, &pooled)) {
        std::uint32_t before = 0;
        const auto [first, last] = creators_.equal_range(*keys.creator);
        for (auto member = first; member != last; ++member)
            before += member->second != &pooled && earlier(*member->second, pooled) ? 1 : 0;
        counts.same_creator = before + 1;
    }
    return counts;
}

}  // namespace monitor::bench
