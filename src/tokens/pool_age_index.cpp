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
    return by_time_.insert(IdleEntry { filed_time(last_updated), &address }).first;
}

// Moves the entry's node rather than making a new one.
PoolAgeIndex::Place PoolAgeIndex::refile(Place place, double last_updated)
{
    const double at = filed_time(last_updated);
    if (place->last_updated == at)
        return place;
    auto node = by_time_.extract(place);
    node.value().last_updated = at;
    return by_time_.insert(std::move(node)).position;
}

}  // namespace monitor
