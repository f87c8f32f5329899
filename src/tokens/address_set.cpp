/*
 * Looks an address up by its hash and, if it is absent, copies the text into a chunk, stores a
 * view of that copy and files the view's pointer in the table.
 */
#include "tokens/address_set.h"

#include <algorithm>
#include <cstring>

namespace monitor {

namespace {

constexpr std::size_t CHUNK_BYTES = 64 * 1024;

}  // namespace

std::pair<std::string_view, bool> AddressSet::insert(std::string_view address, std::uint64_t hash)
{
    if (const std::string_view* member = find(address, hash))
        return { *member, false };
    const std::string_view& member = views_.emplace_back(keep(address));
    members_.insert(hash, &member);
    return { member, true };
}

const std::string_view* AddressSet::find(std::string_view address, std::uint64_t hash) const
{
    const auto* slot
        = members_.find(hash, [address](std::string_view member) { return member == address; });
    return slot != nullptr ? slot->item : nullptr;
}

// A copy of `address` in the chunks; a text longer than a chunk gets one of
// its own.
std::string_view AddressSet::keep(std::string_view address)
{
    // The old chunk's tail is given up: with 10 bytes left, a 42-byte address opens a 65536-byte
    // chunk and leaves 65494.
    if (address.size() > left_) {
        const std::size_t size = std::max(CHUNK_BYTES, address.size());
        next_ = chunks_.emplace_back(std::make_unique<char[]>(size)).get();
        left_ = size;
    }
    // An empty address may come while next_ is still null, which memcpy must not receive even for
    // zero bytes.
    if (!address.empty())
        std::memcpy(next_, address.data(), address.size());
    const std::string_view kept(next_, address.size());
    next_ += address.size();
    left_ -= address.size();
    return kept;
}

}  // namespace monitor
