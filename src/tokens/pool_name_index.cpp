#include "tokens/pool_name_index.h"

#include "tokens/name_key.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>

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

double created_of(const FieldValue& record)
{
    try {
        const double created = coerce_float(field_or(record, CREATE_TIME_KEY, ABSENT));
        return std::isnan(created) ? std::numeric_limits<double>::infinity() : created;
    } catch (const ConversionError&) {
        return std::numeric_limits<double>::infinity();
    }
}

std::string_view address_of(const CompactRecord& record)
{
    const auto address = record.find(CONTRACT_ADDRESS_KEY);
    return address && address->is_string() ? address->as_text() : std::string_view();
}

std::string_view address_of(const PoolNameIndex::Entry& entry)
{
    return address_of(**entry.pooled);
}

// A strong mix, so that the pair {a, b} and another pair meet about as
// seldom as two names do.
std::uint64_t mixed(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

}  // namespace

bool PoolNameIndex::Order::operator()(const Entry& a, const Entry& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    const std::string_view a_address = address_of(a);
    const std::string_view b_address = address_of(b);
    if (a_address != b_address)
        return a_address < b_address;
    return std::less<>()(a.pooled, b.pooled);
}

bool PoolNameIndex::Order::operator()(const Entry& a, const Point& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    return address_of(a) < b.address;
}

bool PoolNameIndex::Order::operator()(const Point& a, const Entry& b) const
{
    if (a.key != b.key || a.created != b.created)
        return std::tie(a.key, a.created) < std::tie(b.key, b.created);
    return a.address < address_of(b);
}

bool PoolNameIndex::Order::operator()(const Entry& a, const Time& b) const
{
    return std::tie(a.key, a.created) < std::tie(b.key, b.created);
}

bool PoolNameIndex::Order::operator()(const Time& a, const Entry& b) const
{
    return std::tie(a.key, a.created) < std::tie(b.key, b.created);
}

PoolNameIndex::Filing PoolNameIndex::filing_of(const TokenRecord& pooled)
{
    const FieldValue record(*pooled);
    Filing filing;
    filing.name = key_of(record, NAME_KEY, true);
    filing.symbol = key_of(record, SYMBOL_KEY, true);
    if (filing.symbol == filing.name && filing.name)
        filing.symbol.reset();
    if (!filing.name) {
        filing.name = filing.symbol;
        filing.symbol.reset();
    }
    filing.creator = key_of(record, DEV_ADDRESS_KEY, false);
    filing.created = created_of(record);
    return filing;
}

std::optional<std::uint64_t> PoolNameIndex::pair_of(const Filing& filing)
{
    if (!filing.name || !filing.symbol)
        return std::nullopt;
    const auto [low, high] = std::minmax(*filing.name, *filing.symbol);
    return mixed(low ^ mixed(high));
}

void PoolNameIndex::reserve(std::size_t) { }

void PoolNameIndex::add(const TokenRecord& pooled)
{
    if (pooled)
        add(pooled, filing_of(pooled));
}

void PoolNameIndex::add(const TokenRecord& pooled, const Filing& filing)
{
    for (const auto& [groups, key] :
        { std::pair { &names_, filing.name }, std::pair { &names_, filing.symbol },
            std::pair { &pairs_, pair_of(filing) }, std::pair { &creators_, filing.creator } }) {
        if (key)
            groups->insert(Entry { *key, filing.created, &pooled });
    }
}

PoolNameIndex::Group::const_iterator PoolNameIndex::find(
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

bool PoolNameIndex::contains(const Group& groups, std::optional<std::uint64_t> key,
    const Filing& filing, const TokenRecord& pooled)
{
    return key && find(groups, *key, filing, &pooled) != groups.end();
}

std::size_t PoolNameIndex::earlier_count(
    const Group& groups, std::uint64_t key, const Filing& filing, const TokenRecord& pooled)
{
    const Order::Point point { key, filing.created, address_of(*pooled) };
    return groups.rank(groups.lower_bound(point, Order()))
        - groups.rank(groups.lower_bound(key, Order()));
}

// The members after `pooled`'s place under `key`: they are the ones whose
// count it is part of.
void PoolNameIndex::collect_later(const Group& groups, std::uint64_t key, const Filing& filing,
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later)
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

void PoolNameIndex::later_tokens(
    const TokenRecord& pooled, std::vector<const TokenRecord*>& later) const
{
    if (!pooled)
        return;
    const Filing filing = filing_of(pooled);
    for (const auto& [groups, key] : { std::pair { &names_, filing.name },
             std::pair { &names_, filing.symbol }, std::pair { &creators_, filing.creator } }) {
        if (key)
            collect_later(*groups, *key, filing, pooled, later);
    }
}

void PoolNameIndex::forget(const TokenRecord& pooled, std::vector<const TokenRecord*>* counts_fell)
{
    if (pooled)
        forget(pooled, filing_of(pooled), counts_fell);
}

void PoolNameIndex::forget(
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

bool PoolNameIndex::refile(
    const TokenRecord& pooled, const Filing& before, std::vector<const TokenRecord*>* counts_moved)
{
    if (!pooled)
        return false;
    const Filing now = filing_of(pooled);
    if (now == before)
        return false;
    forget(pooled, before, counts_moved);
    add(pooled, now);
    if (counts_moved)
        later_tokens(pooled, *counts_moved);
    return true;
}

PoolCounts PoolNameIndex::counts(const TokenRecord& pooled) const
{
    if (!pooled)
        return {};
    const Filing filing = filing_of(pooled);
    PoolCounts counts;
    if (contains(names_, filing.name, filing, pooled)) {
        // The earlier tokens under either key, each once.
        std::size_t before = earlier_count(names_, *filing.name, filing, pooled);
        if (const auto pair = pair_of(filing)) {
            before += earlier_count(names_, *filing.symbol, filing, pooled);
            before -= earlier_count(pairs_, *pair, filing, pooled);
        }
        counts.same_name = static_cast<std::uint32_t>(before + 1);
    }
    if (contains(creators_, filing.creator, filing, pooled))
        counts.same_creator = static_cast<std::uint32_t>(
            earlier_count(creators_, *filing.creator, filing, pooled) + 1);
    return counts;
}

}  // namespace monitor
