#pragma once

#include <cstddef>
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

    void insert_or_assign(const Key& key, Value value)
    {
        const auto [slot, inserted] = index_.try_emplace(key);
        if (inserted) {
            entries_.emplace_back(key, std::move(value));
            slot->second = std::prev(entries_.end());
        } else {
            slot->second->second = std::move(value);
        }
    }

    bool erase(const Key& key)
    {
        const auto hit = index_.find(key);
        if (hit == index_.end())
            return false;
        entries_.erase(hit->second);
        index_.erase(hit);
        return true;
    }

private:
    Entries entries_;
    AddressMap<iterator> index_;
};

}  // namespace monitor
