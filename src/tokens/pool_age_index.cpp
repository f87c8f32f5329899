#include "tokens/pool_age_index.h"

#include <cmath>
#include <limits>
#include <utility>

namespace monitor {

namespace {

// NaN would break the ordering.
double filed_time(double last_updated)
{
    return std::isnan(last_updated) ? std::numeric_limits<double>::infinity() : last_updated;
}

}  // namespace

PoolAgeIndex::Place PoolAgeIndex::file(const std::string& address, double last_updated)
{
    return by_time_.insert(by_time_.end(), IdleEntry { filed_time(last_updated), &address });
}

// Moves the entry's node rather than making a new one. A token is refiled
// when it is written, so most often as the youngest: the hint at the end
// makes that insertion cost no search.
PoolAgeIndex::Place PoolAgeIndex::refile(Place place, double last_updated)
{
    const double at = filed_time(last_updated);
    if (place->last_updated == at)
        return place;
    auto node = by_time_.extract(place);
    node.value().last_updated = at;
    return by_time_.insert(by_time_.end(), std::move(node));
}

}  // namespace monitor
