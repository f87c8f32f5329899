#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <utility>

#include "tokens/address_map.h"

namespace monitor {

// A map that iterates in insertion order. Assigning to a key that is present
// keeps its place; erasing a key and inserting it again puts it at the end.
// Keys are addresses. Iteration yields std::pair<const std::string, Value>,
// so structured bindings work.
template <typename Value>
class InsertionOrderedMap {
    using Key = std::string;
    using Entries = std::list<std::pair<const Key, Value>>;

public:
    using value_type = typename Entries::value_type;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    bool contains(const Key& key) const { return index_.contains(key); }

    const_iterator find(const Key& key) const
    {
        const auto hit = index_.find(key);
        return hit == index_.end() ? entries_.end() : const_iterator(hit->second);
    }
    iterator find(const Key& key)
    {
        const auto hit = index_.find(key);
        return hit == index_.end() ? entries_.end() : hit->second;
    }

    template <typename V>
    void insert_or_assign(const Key& key, V&& value)
    {
        insert_or_assign(key, address_hash(key), std::forward<V>(value));
    }
    // With the key's address_hash, computed once by the caller. A value equal
    // to the one held is not assigned again: for a shared pointer, as the
    // store's updates mostly bring, that spares two atomic count changes.
    template <typename V>
    void insert_or_assign(const Key& key, std::uint64_t hash, V&& value)
    {
        const auto [slot, inserted] = index_.try_emplace(key, hash);
        if (inserted) {
            entries_.emplace_back(key, std::forward<V>(value));
            slot->second = std::prev(entries_.end());
        } else if (!(slot->second->second == value)) {
            slot->second->second = std::forward<V>(value);
        }
    }

    bool erase(const Key& key) { return erase(key, address_hash(key)); }
    bool erase(const Key& key, std::uint64_t hash)
    {
        const auto hit = index_.find(key, hash);
        if (hit == index_.end())
            return false;
        entries_.erase(hit->second);
        index_.erase(hit);
        return true;
    }

    // Reads ahead of a lookup as AddressMap::read_ahead does; step 2 also
    // asks for the key's entry in the list.
    void read_ahead(std::uint64_t hash, int step) const
    {
        const auto* indexed = index_.read_ahead(hash, step);
        if (indexed != nullptr && step == 2)
            __builtin_prefetch(&*indexed->second);
    }

private:
    Entries entries_;
    AddressMap<iterator> index_;
};

}  // namespace monitor
