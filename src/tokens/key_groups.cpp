#include "tokens/key_groups.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace monitor {

namespace {

const FieldValue ABSENT;

// The table stays at most this full (in twentieths): linear probing stays
// short below it.
constexpr std::size_t MAX_LOAD_TWENTIETHS = 17;
constexpr std::size_t LEAST_SLOTS = 16;

std::string_view address_of(const TokenRecord* holder)
{
    const auto address = (*holder)->find(CONTRACT_ADDRESS_KEY);
    return address && address->is_string() ? address->as_text() : std::string_view();
}

std::uint64_t mixed(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33);
}

bool before_point(
    double created, const TokenRecord* holder, double point_created, std::string_view point_address)
{
    if (created != point_created)
        return created < point_created;
    return address_of(holder) < point_address;
}

std::size_t slots_for(std::size_t keys)
{
    return std::max(LEAST_SLOTS, keys * 20 / MAX_LOAD_TWENTIETHS + 1);
}

}  // namespace

double filed_creation_time(const CompactRecord& record)
{
    try {
        const double created = coerce_float(field_or(FieldValue(record), CREATE_TIME_KEY, ABSENT));
        return std::isnan(created) ? std::numeric_limits<double>::infinity() : created;
    } catch (const ConversionError&) {
        return std::numeric_limits<double>::infinity();
    }
}

KeyGroups::~KeyGroups()
{
    for (const Slot& slot : slots_) {
        if (is_group(slot.held))
            delete_group(group_of(slot.held));
    }
}

KeyGroups::Group* KeyGroups::new_group(std::uint32_t capacity)
{
    auto* group = static_cast<Group*>(::operator new(sizeof(Group) + capacity * sizeof(Member)));
    group->size = 0;
    group->capacity = capacity;
    return group;
}

void KeyGroups::delete_group(Group* group)
{
    ::operator delete(group);
}

KeyGroups::Group* KeyGroups::regrouped(Group* group, std::uint32_t capacity)
{
    Group* moved = new_group(capacity);
    moved->size = group->size;
    std::memcpy(members_of(moved), members_of(group), group->size * sizeof(Member));
    delete_group(group);
    return moved;
}

// Where `pooled`, filed at `created`, is in `group`, or its size.
std::size_t KeyGroups::place_of(const Group& group, double created, const TokenRecord* pooled)
{
    const Member* first = members_of(&group);
    const Member* last = first + group.size;
    for (const Member* member
         = std::partition_point(first, last, [&](const Member& m) { return m.created < created; });
         member != last && member->created == created; ++member) {
        if (member->pooled == pooled)
            return std::size_t(member - first);
    }
    return group.size;
}

std::size_t KeyGroups::home_of(std::uint64_t key) const
{
    return std::size_t((static_cast<unsigned __int128>(mixed(key)) * slots_.size()) >> 64);
}

const KeyGroups::Slot* KeyGroups::find(std::uint64_t key) const
{
    if (slots_.empty())
        return nullptr;
    for (std::size_t slot = home_of(key); slots_[slot].held != 0; slot = next(slot)) {
        if (slots_[slot].key == key)
            return &slots_[slot];
    }
    return nullptr;
}

KeyGroups::Slot* KeyGroups::find(std::uint64_t key)
{
    return const_cast<Slot*>(std::as_const(*this).find(key));
}

void KeyGroups::reserve(std::size_t keys)
{
    if (slots_for(keys) > slots_.size())
        rehash(slots_for(keys));
}

void KeyGroups::rehash(std::size_t capacity)
{
    std::vector<Slot> old(capacity, Slot { 0, 0 });
    old.swap(slots_);
    for (const Slot& moving : old) {
        if (moving.held == 0)
            continue;
        std::size_t slot = home_of(moving.key);
        while (slots_[slot].held != 0)
            slot = next(slot);
        slots_[slot] = moving;
    }
}

const TokenRecord* KeyGroups::insert(std::uint64_t key, double created, const TokenRecord* pooled)
{
    const Member filed { created, pooled };
    const auto in_order = [](const Member& a, const Member& b) {
        if (a.created != b.created)
            return a.created < b.created;
        const std::string_view a_address = address_of(a.pooled);
        const std::string_view b_address = address_of(b.pooled);
        if (a_address != b_address)
            return a_address < b_address;
        return std::less<>()(a.pooled, b.pooled);
    };
    if (Slot* slot = find(key)) {
        if (!is_group(slot->held)) {
            const TokenRecord* alone = holder_of(slot->held);
            Group* group = new_group(2);
            const Member first { filed_creation_time(**alone), alone };
            Member* members = members_of(group);
            members[0] = in_order(filed, first) ? filed : first;
            members[1] = in_order(filed, first) ? first : filed;
            group->size = 2;
            slot->held = reinterpret_cast<std::uintptr_t>(group) + 1U;
            return alone;
        }
        Group* group = group_of(slot->held);
        if (group->size == group->capacity) {
            group = regrouped(group, group->capacity * 2);
            slot->held = reinterpret_cast<std::uintptr_t>(group) + 1U;
        }
        Member* members = members_of(group);
        Member* at = std::lower_bound(members, members + group->size, filed, in_order);
        std::memmove(at + 1, at, std::size_t(members + group->size - at) * sizeof(Member));
        *at = filed;
        ++group->size;
        return nullptr;
    }
    if ((used_ + 1) * 20 > slots_.size() * MAX_LOAD_TWENTIETHS)
        rehash(std::max(slots_.size() * 3 / 2, slots_for(used_ + 1)));
    std::size_t slot = home_of(key);
    while (slots_[slot].held != 0)
        slot = next(slot);
    slots_[slot] = Slot { key, reinterpret_cast<std::uintptr_t>(pooled) };
    ++used_;
    return nullptr;
}

// Moves back the slots after `hole` that probed past it, so that no search
// stops short at an empty slot.
void KeyGroups::close_up(std::size_t hole)
{
    const std::size_t size = slots_.size();
    const auto distance
        = [size](std::size_t from, std::size_t to) { return (to + size - from) % size; };
    for (std::size_t slot = next(hole); slots_[slot].held != 0; slot = next(slot)) {
        if (distance(home_of(slots_[slot].key), slot) >= distance(hole, slot)) {
            slots_[hole] = slots_[slot];
            hole = slot;
        }
    }
    slots_[hole] = Slot { 0, 0 };
}

bool KeyGroups::erase(std::uint64_t key, double created, const TokenRecord* pooled)
{
    Slot* slot = find(key);
    if (!slot)
        return false;
    if (!is_group(slot->held)) {
        if (holder_of(slot->held) != pooled)
            return false;
        close_up(std::size_t(slot - slots_.data()));
        --used_;
        return true;
    }
    Group* group = group_of(slot->held);
    const std::size_t at = place_of(*group, created, pooled);
    if (at == group->size)
        return false;
    Member* members = members_of(group);
    std::memmove(members + at, members + at + 1, (group->size - at - 1) * sizeof(Member));
    --group->size;
    if (group->size == 1) {
        slot->held = reinterpret_cast<std::uintptr_t>(members[0].pooled);
        delete_group(group);
    } else if (group->capacity > 4 && group->size <= group->capacity / 4) {
        slot->held = reinterpret_cast<std::uintptr_t>(regrouped(group, group->capacity / 2)) + 1U;
    }
    return true;
}

bool KeyGroups::contains(std::uint64_t key, double created, const TokenRecord* pooled) const
{
    const Slot* slot = find(key);
    if (!slot)
        return false;
    if (!is_group(slot->held))
        return holder_of(slot->held) == pooled;
    const Group* group = group_of(slot->held);
    return place_of(*group, created, pooled) != group->size;
}

std::size_t KeyGroups::size_of(std::uint64_t key) const
{
    const Slot* slot = find(key);
    if (!slot)
        return 0;
    return is_group(slot->held) ? group_of(slot->held)->size : 1;
}

std::size_t KeyGroups::earlier(
    std::uint64_t key, double created, std::string_view address, const TokenRecord* pooled) const
{
    const Slot* slot = find(key);
    if (!slot)
        return 0;
    if (!is_group(slot->held)) {
        const TokenRecord* alone = holder_of(slot->held);
        return alone != pooled
                && before_point(filed_creation_time(**alone), alone, created, address)
            ? 1
            : 0;
    }
    const Group* group = group_of(slot->held);
    const Member* first = members_of(group);
    return std::size_t(std::partition_point(first, first + group->size, [&](const Member& m) {
        return before_point(m.created, m.pooled, created, address);
    }) - first);
}

void KeyGroups::collect_later(std::uint64_t key, double created, const TokenRecord* pooled,
    std::vector<const TokenRecord*>& later) const
{
    const Slot* slot = find(key);
    if (!slot || !is_group(slot->held))
        return;  // alone under its key, nothing comes later
    const Group* group = group_of(slot->held);
    const std::size_t at = place_of(*group, created, pooled);
    if (at == group->size)
        return;
    const std::string_view address = address_of(pooled);
    const Member* members = members_of(group);
    for (std::size_t member = at + 1; member < group->size; ++member) {
        if (members[member].created != created || address_of(members[member].pooled) != address)
            later.push_back(members[member].pooled);
    }
}

std::size_t KeyGroups::members() const
{
    std::size_t members = 0;
    for (const Slot& slot : slots_) {
        if (slot.held != 0)
            members += is_group(slot.held) ? group_of(slot.held)->size : 1;
    }
    return members;
}

}  // namespace monitor
