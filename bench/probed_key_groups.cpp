#include "probed_key_groups.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace monitor::bench {

namespace {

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

ProbedKeyGroups::~ProbedKeyGroups()
{
    for (const Slot& slot : slots_) {
        if (is_group(slot.held))
            delete_group(group_of(slot.held));
    }
}

ProbedKeyGroups::Group* ProbedKeyGroups::new_group(std::uint32_t capacity)
{
    auto* group = static_cast<Group*>(::operator new(sizeof(Group) + capacity * sizeof(Member)));
    group->size = 0;
    group->capacity = capacity;
    return group;
}

void ProbedKeyGroups::delete_group(Group* group)
{
    ::operator delete(group);
}

ProbedKeyGroups::Group* ProbedKeyGroups::regrouped(Group* group, std::uint32_t capacity)
{
    Group* moved = new_group(capacity);
    moved->size = group->size;
    std::memcpy(members_of(moved), members_of(group), group->size * sizeof(Member));
    delete_group(group);
    return moved;
}

// Where `pooled`, filed at `created`, is in `group`, or its size.
std::size_t ProbedKeyGroups::place_of(const Group& group, double created, const TokenRecord* pooled)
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

std::size_t ProbedKeyGroups::home_of(std::uint64_t key) const
{
    return std::size_t((static_cast<unsigned __int128>(mixed(key)) * slots_.size()) >> 64);
}

void ProbedKeyGroups::reserve(std::size_t keys)
{
    if (slots_for(keys) > slots_.size())
        rehash(slots_for(keys));
}

void ProbedKeyGroups::rehash(std::size_t capacity)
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

ProbedKeyGroups::Found ProbedKeyGroups::locate(std::uint64_t key) const
{
    Found found;
    found.block = slots_.size();
    if (slots_.empty())
        return found;
    for (std::size_t slot = home_of(key); slots_[slot].held != 0; slot = next(slot)) {
        if (slots_[slot].key != key)
            continue;
        if (is_group(slots_[slot].held)) {
            found.block = slot;
            return found;
        }
        if (found.count < MOST_IN_SLOTS)
            found.places[found.count++] = slot;
    }
    return found;
}

void ProbedKeyGroups::place(std::uint64_t key, std::uintptr_t held)
{
    if ((used_ + 1) * 20 > slots_.size() * MAX_LOAD_TWENTIETHS)
        rehash(std::max(slots_.size() * 3 / 2, slots_for(used_ + 1)));
    std::size_t slot = home_of(key);
    while (slots_[slot].held != 0)
        slot = next(slot);
    slots_[slot] = Slot { key, held };
    ++used_;
}

void ProbedKeyGroups::remove(std::size_t slot)
{
    close_up(slot);
    --used_;
}

namespace {

bool member_before(
    const double a_created, const TokenRecord* a, double b_created, const TokenRecord* b)
{
    if (a_created != b_created)
        return a_created < b_created;
    const std::string_view a_address = address_of(a);
    const std::string_view b_address = address_of(b);
    if (a_address != b_address)
        return a_address < b_address;
    return std::less<>()(a, b);
}

}  // namespace

// The members in their own slots and `filed` move into one sorted block.
void ProbedKeyGroups::into_block(std::uint64_t key, const Found& found, const Member& filed)
{
    Group* group = new_group(std::uint32_t(2 * (found.count + 1)));
    Member* members = members_of(group);
    for (std::size_t i = 0; i < found.count; ++i) {
        const TokenRecord* holder = slot_holder(found.places[i]);
        members[i] = Member { filed_creation_time(**holder), holder };
    }
    members[found.count] = filed;
    group->size = std::uint32_t(found.count + 1);
    std::sort(members, members + group->size, [](const Member& a, const Member& b) {
        return member_before(a.created, a.pooled, b.created, b.pooled);
    });
    // Closing up moves the slots after each: look them up afresh.
    for (std::size_t left = found.count; left > 0; --left)
        remove(locate(key).places[0]);
    place(key, reinterpret_cast<std::uintptr_t>(group) + 1U);
}

// A block down to two members gives each its own slot again.
void ProbedKeyGroups::into_slots(std::uint64_t key, std::size_t block)
{
    Group* group = block_at(block);
    remove(block);
    const Member* members = members_of(group);
    for (std::uint32_t i = 0; i < group->size; ++i)
        place(key, reinterpret_cast<std::uintptr_t>(members[i].pooled));
    delete_group(group);
}

ProbedKeyGroups::Inserted ProbedKeyGroups::insert(
    std::uint64_t key, double created, const TokenRecord* pooled)
{
    const Member filed { created, pooled };
    const Found found = locate(key);
    if (found.block == slots_.size()) {
        if (found.count == MOST_IN_SLOTS) {
            into_block(key, found, filed);
            return { nullptr, true };
        }
        const TokenRecord* alone = found.count == 1 ? slot_holder(found.places[0]) : nullptr;
        place(key, reinterpret_cast<std::uintptr_t>(pooled));
        return { alone, found.count > 0 };
    }
    Slot& slot = slots_[found.block];
    Group* group = group_of(slot.held);
    if (group->size == group->capacity) {
        group = regrouped(group, group->capacity * 2);
        slot.held = reinterpret_cast<std::uintptr_t>(group) + 1U;
    }
    Member* members = members_of(group);
    Member* at = std::partition_point(members, members + group->size,
        [&](const Member& m) { return member_before(m.created, m.pooled, created, pooled); });
    std::memmove(at + 1, at, std::size_t(members + group->size - at) * sizeof(Member));
    *at = filed;
    ++group->size;
    return { nullptr, true };
}

// Moves back the slots after `hole` that probed past it, so that no search
// stops short at an empty slot.
void ProbedKeyGroups::close_up(std::size_t hole)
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

bool ProbedKeyGroups::erase(std::uint64_t key, double created, const TokenRecord* pooled)
{
    const Found found = locate(key);
    if (found.block == slots_.size()) {
        for (std::size_t i = 0; i < found.count; ++i) {
            if (slot_holder(found.places[i]) == pooled) {
                remove(found.places[i]);
                return true;
            }
        }
        return false;
    }
    Slot& slot = slots_[found.block];
    Group* group = group_of(slot.held);
    const std::size_t at = place_of(*group, created, pooled);
    if (at == group->size)
        return false;
    Member* members = members_of(group);
    std::memmove(members + at, members + at + 1, (group->size - at - 1) * sizeof(Member));
    --group->size;
    if (group->size <= 2)
        into_slots(key, found.block);
    else if (group->capacity > 8 && group->size <= group->capacity / 4)
        slot.held = reinterpret_cast<std::uintptr_t>(regrouped(group, group->capacity / 2)) + 1U;
    return true;
}

bool ProbedKeyGroups::contains(std::uint64_t key, double created, const TokenRecord* pooled) const
{
    const Found found = locate(key);
    if (found.block == slots_.size())
        return std::any_of(found.places, found.places + found.count,
            [&](std::size_t slot) { return slot_holder(slot) == pooled; });
    const Group* group = block_at(found.block);
    return place_of(*group, created, pooled) != group->size;
}

std::size_t ProbedKeyGroups::size_of(std::uint64_t key) const
{
    const Found found = locate(key);
    return found.block == slots_.size() ? found.count : block_at(found.block)->size;
}

std::size_t ProbedKeyGroups::earlier(
    std::uint64_t key, double created, std::string_view address, const TokenRecord* pooled) const
{
    return earlier_in(locate(key), created, address, pooled);
}

std::optional<std::size_t> ProbedKeyGroups::earlier_if_filed(
    std::uint64_t key, double created, std::string_view address, const TokenRecord* pooled) const
{
    const Found found = locate(key);
    const bool filed = found.block == slots_.size()
        ? std::any_of(found.places, found.places + found.count,
            [&](std::size_t slot) { return slot_holder(slot) == pooled; })
        : place_of(*block_at(found.block), created, pooled) != block_at(found.block)->size;
    if (!filed)
        return std::nullopt;
    return earlier_in(found, created, address, pooled);
}

std::size_t ProbedKeyGroups::earlier_in(
    const Found& found, double created, std::string_view address, const TokenRecord* pooled) const
{
    if (found.block == slots_.size()) {
        return std::size_t(
            std::count_if(found.places, found.places + found.count, [&](std::size_t slot) {
                const TokenRecord* holder = slot_holder(slot);
                return holder != pooled
                    && before_point(filed_creation_time(**holder), holder, created, address);
            }));
    }
    const Group* group = block_at(found.block);
    const Member* first = members_of(group);
    return std::size_t(std::partition_point(first, first + group->size, [&](const Member& m) {
        return before_point(m.created, m.pooled, created, address);
    }) - first);
}

void ProbedKeyGroups::collect_later(std::uint64_t key, double created, const TokenRecord* pooled,
    std::vector<const TokenRecord*>& later) const
{
    const Found found = locate(key);
    const std::string_view address = address_of(pooled);
    if (found.block == slots_.size()) {
        const auto end = found.places + found.count;
        if (std::none_of(
                found.places, end, [&](std::size_t slot) { return slot_holder(slot) == pooled; }))
            return;
        // After its place, but for those of its own time and address.
        for (auto slot = found.places; slot != end; ++slot) {
            const TokenRecord* holder = slot_holder(*slot);
            if (holder == pooled)
                continue;
            const double their_created = filed_creation_time(**holder);
            if (their_created > created
                || (their_created == created && address_of(holder) > address))
                later.push_back(holder);
        }
        return;
    }
    const Group* group = block_at(found.block);
    const std::size_t at = place_of(*group, created, pooled);
    if (at == group->size)
        return;
    const Member* members = members_of(group);
    for (std::size_t member = at + 1; member < group->size; ++member) {
        if (members[member].created != created || address_of(members[member].pooled) != address)
            later.push_back(members[member].pooled);
    }
}

std::size_t ProbedKeyGroups::members() const
{
    std::size_t members = 0;
    for (const Slot& slot : slots_) {
        if (slot.held != 0)
            members += is_group(slot.held) ? group_of(slot.held)->size : 1;
    }
    return members;
}

}  // namespace monitor::bench
