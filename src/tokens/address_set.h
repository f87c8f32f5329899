#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/address_map.h"
#include "tokens/hash_slots.h"

namespace monitor {

// A set of addresses that only grows, as the addresses ever announced do.
// The texts sit end to end in large chunks rather than in an allocation
// each: every new token adds one, and a small allocation from a heap that
// has freed a large pool lands on a line long out of the cache.
class AddressSet {
public:
    AddressSet() = default;
    AddressSet(const AddressSet&) = delete;
    AddressSet& operator=(const AddressSet&) = delete;

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    bool contains(std::string_view address) const
    {
        return find(address, address_hash(address)) != nullptr;
    }
    std::size_t count(std::string_view address) const { return contains(address) ? 1 : 0; }

    // The member equal to `address`, and whether it was added now. The
    // member's text stays where it is until the set is destroyed.
    std::pair<std::string_view, bool> insert(std::string_view address)
    {
        return insert(address, address_hash(address));
    }
    // With the address's address_hash, computed once by the caller.
    std::pair<std::string_view, bool> insert(std::string_view address, std::uint64_t hash);

private:
    const std::string_view* find(std::string_view address, std::uint64_t hash) const;
    std::string_view keep(std::string_view address);

    HashSlots<const std::string_view> members_;
    std::deque<std::string_view> views_;  // the table points at them: they never move
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;  // free room in the last chunk
    std::size_t left_ = 0;
};

}  // namespace monitor
