#include "tokens/pool_age_index.h"

#include <cmath>
#include <limits>

namespace monitor {

bool PoolAgeIndex::OlderFirst::operator()(const Entry& left, const Entry& right) const
{
    if (left.last_updated != right.last_updated)
        return left.last_updated < right.last_updated;
    return *left.address < *right.address;
}

void PoolAgeIndex::file(const std::string& address, double last_updated)
{
    // NaN would break the ordering.
    const double at
        = std::isnan(last_updated) ? std::numeric_limits<double>::infinity() : last_updated;
    const auto [filed, inserted] = filed_at_.try_emplace(address, at);
    if (!inserted) {
        if (filed->second == at)
            return;
        by_time_.erase(Entry { filed->second, &address });
        filed->second = at;
    }
    by_time_.insert(Entry { at, &address });
}

void PoolAgeIndex::forget(const std::string& address)
{
    const auto filed = filed_at_.find(address);
    if (filed == filed_at_.end())
        return;
    by_time_.erase(Entry { filed->second, &address });
    filed_at_.erase(filed);
}

}  // namespace monitor
