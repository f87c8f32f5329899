#pragma once

#include <set>
#include <string>

namespace monitor {

// A pool address filed by the last_updated the store wrote: the order in
// which the cleanup and the ceiling look for idle tokens, oldest first and
// equal times by address. The address is the pool's own key.
struct IdleEntry {
    double last_updated;
    const std::string* address;
};

struct OlderFirst {
    bool operator()(const IdleEntry& left, const IdleEntry& right) const
    {
        if (left.last_updated != right.last_updated)
            return left.last_updated < right.last_updated;
        return *left.address < *right.address;
    }
};

using IdleOrder = std::set<IdleEntry, OlderFirst>;

}  // namespace monitor
