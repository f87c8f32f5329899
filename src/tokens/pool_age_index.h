#pragma once

#include <cstddef>
#include <string>

#include "tokens/idle_order.h"

namespace monitor {

// Every pool token by the `last_updated` the store last wrote into it,
// oldest first, so that holding the pool to its ceiling reads only the
// tokens it removes. The store files a token when it enters the pool,
// refiles it at every write of `last_updated` and forgets it when it leaves;
// each pool entry keeps its place here, so no lookup by address is needed.
class PoolAgeIndex {
public:
    using Place = IdleOrder::const_iterator;

    // `address` must be the pool's key and stay alive until forgotten. A NaN
    // time files as the youngest: such a token never counts as idle.
    Place file(const std::string& address, double last_updated);
    Place refile(Place place, double last_updated);
    void forget(Place place) { by_time_.erase(place); }

    // Calls visit(address) from the oldest entry on, equal times by address,
    // until visit returns false. visit must not change the index.
    template <typename Visit>
    void visit_oldest_first(Visit visit) const
    {
        for (const IdleEntry& entry : by_time_) {
            if (!visit(*entry.address))
                return;
        }
    }

    std::size_t size() const { return by_time_.size(); }

private:
    IdleOrder by_time_;
};

}  // namespace monitor
