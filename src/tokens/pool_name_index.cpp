#include "tokens/pool_name_index.h"

#include "tokens/name_key.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>

namespace monitor {

namespace {

const FieldValue ABSENT;

// Only a text names a token or its creator; any other value gives no key.
std::optional<std::uint64_t> key_of(const FieldValue& record, std::string_view field, bool as_name)
{
    const FieldValue value = field_or(record, field, ABSENT);
    if (!value.is_string())
        return std::nullopt;
    return as_name ? name_key(value.as_text()) : text_key(value.as_text());
}

}  // namespace

PoolNameIndex::Keys PoolNameIndex::keys_of(const FieldValue& record)
{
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

void PoolNameIndex::reserve(std::size_t tokens)
{
    names_.reserve(tokens * 2);
    creators_.reserve(tokens);
}

void PoolNameIndex::add(const std::string& address, const FieldValue& record)
{
    add(address, record, next_arrival_++);
}

void PoolNameIndex::add(const std::string& address, const FieldValue& record, std::uint64_t arrival)
{
    const Keys keys = keys_of(record);
    for (const auto& key : { keys.name, keys.symbol }) {
        if (key)
            names_.emplace(*key, Member { &address, arrival });
    }
    if (keys.creator)
        creators_.emplace(*keys.creator, Member { &address, arrival });
}

std::optional<std::uint64_t> PoolNameIndex::arrival_in(
    const Groups& groups, std::uint64_t key, const std::string& address)
{
    const auto [first, last] = groups.equal_range(key);
    for (auto member = first; member != last; ++member) {
        if (*member->second.address == address)
            return member->second.arrival;
    }
    return std::nullopt;
}

void PoolNameIndex::erase(Groups& groups, std::uint64_t key, const std::string& address)
{
    const auto [first, last] = groups.equal_range(key);
    for (auto member = first; member != last; ++member) {
        if (*member->second.address == address) {
            groups.erase(member);
            return;
        }
    }
}

void PoolNameIndex::collect_later(const Groups& groups, std::uint64_t key, std::uint64_t arrival,
    std::vector<const std::string*>& later)
{
    const auto [first, last] = groups.equal_range(key);
    for (auto member = first; member != last; ++member) {
        if (member->second.arrival > arrival)
            later.push_back(member->second.address);
    }
}

void PoolNameIndex::later_tokens(const std::string& address, const FieldValue& record,
    std::vector<const std::string*>& later) const
{
    const Keys keys = keys_of(record);
    for (const auto& [groups, key] : { std::pair { &names_, keys.name },
             std::pair { &names_, keys.symbol }, std::pair { &creators_, keys.creator } }) {
        if (!key)
            continue;
        if (const auto arrival = arrival_in(*groups, *key, address))
            collect_later(*groups, *key, *arrival, later);
    }
}

std::optional<std::uint64_t> PoolNameIndex::forget(const std::string& address,
    const FieldValue& record, std::vector<const std::string*>* counts_fell)
{
    const Keys keys = keys_of(record);
    std::optional<std::uint64_t> arrival;
    for (const auto& [groups, key] : { std::pair { &names_, keys.name },
             std::pair { &names_, keys.symbol }, std::pair { &creators_, keys.creator } }) {
        if (!key)
            continue;
        const auto found = arrival_in(*groups, *key, address);
        if (!found)
            continue;
        arrival = found;
        erase(*groups, *key, address);
        if (counts_fell)
            collect_later(*groups, *key, *found, *counts_fell);
    }
    return arrival;
}

PoolCounts PoolNameIndex::counts(const std::string& address, const FieldValue& record) const
{
    const Keys keys = keys_of(record);
    PoolCounts counts;
    const auto arrival = keys.name ? arrival_in(names_, *keys.name, address) : std::nullopt;
    if (arrival) {
        // The earlier tokens under either key, each once.
        std::vector<const std::string*> earlier;
        for (const auto& key : { keys.name, keys.symbol }) {
            if (!key)
                continue;
            const auto [first, last] = names_.equal_range(*key);
            for (auto member = first; member != last; ++member) {
                if (member->second.arrival < *arrival)
                    earlier.push_back(member->second.address);
            }
        }
        std::sort(earlier.begin(), earlier.end());
        const auto distinct = std::unique(earlier.begin(), earlier.end()) - earlier.begin();
        counts.same_name = static_cast<std::uint32_t>(distinct + 1);
    }
    if (keys.creator) {
        if (const auto mine = arrival_in(creators_, *keys.creator, address)) {
            std::uint32_t before = 0;
            const auto [first, last] = creators_.equal_range(*keys.creator);
            for (auto member = first; member != last; ++member)
                before += member->second.arrival < *mine ? 1 : 0;
            counts.same_creator = before + 1;
        }
    }
    return counts;
}

}  // namespace monitor
