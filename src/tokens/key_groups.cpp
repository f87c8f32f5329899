#include "tokens/key_groups.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace monitor {

namespace {

const FieldValue ABSENT;

// A block starts with room for a pair, the common group, and doubles.
constexpr std::uint32_t FIRST_BLOCK = 2;
// A block shrinks, above this room, once it is a quarter full: one member
// coming and going at the edge does not reallocate each time.
constexpr std::uint32_t LEAST_SHRUNK_BLOCK = 8;

std::string_view address_of(const TokenRecord* holder)
{
    const auto address = (*holder)->find(CONTRACT_ADDRESS_KEY);
    return address && address->is_string() ? address->as_text() : std::string_view();
}

bool before_point(
    double created, const TokenRecord* holder, double point_created, std::string_view point_address)
{
    if (created != point_created)
        return created < point_created;
    return address_of(holder) < point_address;
}

bool member_before(double a_created, const TokenRecord* a, double b_created, const TokenRecord* b)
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
    for (const auto& [key, held] : groups_) {
        if (held.is_block())
            delete_block(held.block());
    }
}

KeyGroups::Block* KeyGroups::new_block(std::uint32_t capacity)
{
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(Member)));
    block->size = 0;
    block->capacity = capacity;
    return block;
}

void KeyGroups::delete_block(Block* block)
{
    ::operator delete(block);
}

KeyGroups::Block* KeyGroups::reblocked(Block* block, std::uint32_t capacity)
{
    Block* moved = new_block(capacity);
    moved->size = block->size;
    std::memcpy(moved->members(), block->members(), block->size * sizeof(Member));
    delete_block(block);
    return moved;
}

// Where `pooled`, filed at `created`, is in `block`, or its size.
std::size_t KeyGroups::place_of(const Block& block, double created, const TokenRecord* pooled)
{
    const Member* first = block.members();
    for (const Member* member = std::partition_point(
             first, block.end(), [&](const Member& m) { return m.created < created; });
         member != block.end() && member->created == created; ++member) {
        if (member->pooled == pooled)
            return std::size_t(member - first);
    }
    return block.size;
}

const KeyGroups::Held* KeyGroups::find(std::uint64_t key) const
{
    const auto found = groups_.find(key);
    return found == groups_.end() ? nullptr : &found->second;
}

KeyGroups::Inserted KeyGroups::insert(std::uint64_t key, double created, const TokenRecord* pooled)
{
    const auto [found, fresh] = groups_.try_emplace(key, Held(pooled));
    if (fresh)
        return {};
    Held& held = found->second;
    if (!held.is_block()) {
        // The one member and the newcomer move into a block of their own.
        const TokenRecord* alone = held.alone();
        const Member first { filed_creation_time(**alone), alone };
        const Member filed { created, pooled };
        Block* block = new_block(FIRST_BLOCK);
        const bool first_before = member_before(first.created, first.pooled, created, pooled);
        block->members()[0] = first_before ? first : filed;
        block->members()[1] = first_before ? filed : first;
        block->size = 2;
        held = Held(block);
        return { alone, true };
    }
    Block* block = held.block();
    if (block->size == block->capacity) {
        block = reblocked(block, block->capacity * 2);
        held = Held(block);
    }
    Member* members = block->members();
    Member* at = std::partition_point(members, members + block->size,
        [&](const Member& m) { return member_before(m.created, m.pooled, created, pooled); });
    std::memmove(at + 1, at, std::size_t(members + block->size - at) * sizeof(Member));
    *at = Member { created, pooled };
    ++block->size;
    return { nullptr, true };
}

bool KeyGroups::erase(std::uint64_t key, double created, const TokenRecord* pooled)
{
    const auto found = groups_.find(key);
    if (found == groups_.end())
        return false;
    Held& held = found->second;
    if (!held.is_block()) {
        if (held.alone() != pooled)
            return false;
        groups_.erase(found);
        return true;
    }
    Block* block = held.block();
    const std::size_t at = place_of(*block, created, pooled);
    if (at == block->size)
        return false;
    Member* members = block->members();
    std::memmove(members + at, members + at + 1, (block->size - at - 1) * sizeof(Member));
    --block->size;
    if (block->size == 1) {
        held = Held(members[0].pooled);
        delete_block(block);
    } else if (block->capacity > LEAST_SHRUNK_BLOCK && block->size <= block->capacity / 4) {
        held = Held(reblocked(block, block->capacity / 2));
    }
    return true;
}

bool KeyGroups::holds(Held held, double created, const TokenRecord* pooled)
{
    if (!held.is_block())
        return held.alone() == pooled;
    return place_of(*held.block(), created, pooled) != held.block()->size;
}

bool KeyGroups::contains(std::uint64_t key, double created, const TokenRecord* pooled) const
{
    const Held* held = find(key);
    return held && holds(*held, created, pooled);
}

std::size_t KeyGroups::size_of(std::uint64_t key) const
{
    const Held* held = find(key);
    if (!held)
        return 0;
    return held->is_block() ? held->block()->size : 1;
}

std::size_t KeyGroups::earlier(
    std::uint64_t key, double created, std::string_view address, const TokenRecord* pooled) const
{
    const Held* held = find(key);
    return held ? earlier_in(*held, created, address, pooled) : 0;
}

std::optional<std::size_t> KeyGroups::earlier_if_filed(
    std::uint64_t key, double created, std::string_view address, const TokenRecord* pooled) const
{
    const Held* held = find(key);
    if (!held || !holds(*held, created, pooled))
        return std::nullopt;
    return earlier_in(*held, created, address, pooled);
}

std::size_t KeyGroups::earlier_in(
    Held held, double created, std::string_view address, const TokenRecord* pooled)
{
    if (!held.is_block()) {
        const TokenRecord* alone = held.alone();
        return alone != pooled
                && before_point(filed_creation_time(**alone), alone, created, address)
            ? 1
            : 0;
    }
    const Block& block = *held.block();
    return std::size_t(std::partition_point(block.members(), block.end(), [&](const Member& m) {
        return before_point(m.created, m.pooled, created, address);
    }) - block.members());
}

void KeyGroups::collect_later(std::uint64_t key, double created, const TokenRecord* pooled,
    std::vector<const TokenRecord*>& later) const
{
    // A key of one member has no one after it.
    const Held* held = find(key);
    if (!held || !held->is_block())
        return;
    const Block& block = *held->block();
    const std::size_t at = place_of(block, created, pooled);
    if (at == block.size)
        return;
    const std::string_view address = address_of(pooled);
    const Member* members = block.members();
    for (std::size_t member = at + 1; member < block.size; ++member) {
        if (members[member].created != created || address_of(members[member].pooled) != address)
            later.push_back(members[member].pooled);
    }
}

std::size_t KeyGroups::members() const
{
    std::size_t members = 0;
    for (const auto& [key, held] : groups_)
        members += held.is_block() ? held.block()->size : 1;
    return members;
}

}  // namespace monitor
