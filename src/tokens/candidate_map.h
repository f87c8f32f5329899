#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tokens/token_record.h"

namespace monitor {

// The ranking's candidates by address, in the order they were admitted:
// the ranking breaks equal scores by that order. Assigning to an address
// that is present keeps its place; erasing it and admitting it again puts
// it at the end. Iteration yields [address, record] pairs.
class CandidateMap {
public:
    using value_type = std::pair<const std::string, TokenRecord>;
    using Entries = std::list<value_type>;
    using const_iterator = Entries::const_iterator;

    CandidateMap() = default;
    // The index points into the entries.
    CandidateMap(const CandidateMap&) = delete;
    CandidateMap& operator=(const CandidateMap&) = delete;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const_iterator find(std::string_view address) const
    {
        const auto hit = index_.find(address);
        return hit == index_.end() ? entries_.end() : const_iterator(hit->second);
    }
    bool contains(std::string_view address) const { return index_.contains(address); }

    void insert_or_assign(std::string_view address, TokenRecord record)
    {
        if (const auto hit = index_.find(address); hit != index_.end()) {
            hit->second->second = std::move(record);
            return;
        }
        entries_.emplace_back(std::string(address), std::move(record));
        try {
            index_.emplace(entries_.back().first, std::prev(entries_.end()));
        } catch (...) {
            entries_.pop_back();
            throw;
        }
    }

    void erase(std::string_view address)
    {
        const auto hit = index_.find(address);
        if (hit == index_.end())
            return;
        const Entries::iterator entry = hit->second;
        index_.erase(hit);
        entries_.erase(entry);
    }

private:
    Entries entries_;
    std::unordered_map<std::string_view, Entries::iterator> index_;  // views of the entries' keys
};

}  // namespace monitor
