/*
 * Keeps two containers in step: a map from address to the time it was filed under, and a set
 * ordered by that time. Updates and removals read the old time from the map to locate the set
 * entry; the idle query walks the set alone.
 */
#include "tokens/finished_token_index.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <cmath>

namespace monitor {

namespace {

const FieldValue ABSENT;  // null

}  // namespace

bool FinishedTokenIndex::files(const FieldValue& record)
{
    if (!equals_one(field_or(record, PROGRESS_KEY, ABSENT)))
        return false;
    const FieldValue last_updated = field_or(record, LAST_UPDATED_KEY, ABSENT);
    // A NaN would break the strict ordering that the set's comparator must give.
    return last_updated.is_number() && !std::isnan(last_updated.number());
}

void FinishedTokenIndex::track(const std::string& address, const FieldValue& record)
{
    const bool expirable = files(record);
    const FieldValue last_updated = field_or(record, LAST_UPDATED_KEY, ABSENT);
    const auto filed = filed_at_.find(address);
    if (filed == filed_at_.end() && !expirable)
        return;
    const double at = expirable ? last_updated.number() : 0.0;
    if (filed != filed_at_.end()) {
        if (expirable && filed->second == at)
            return;
        // Must come before filed->second changes: the set finds the entry by its old time and the
        // address text.
        by_last_updated_.erase(IdleEntry { filed->second, &address });
        if (!expirable) {
            filed_at_.erase(filed);
            return;
        }
        filed->second = at;
    } else {
        filed_at_.emplace(address, at);
    }
    by_last_updated_.insert(IdleEntry { at, &address });
}

void FinishedTokenIndex::forget(const std::string& address)
{
    const auto filed = filed_at_.find(address);
    if (filed == filed_at_.end())
        return;
    by_last_updated_.erase(IdleEntry { filed->second, &address });
    filed_at_.erase(filed);
}

std::vector<const std::string*> FinishedTokenIndex::idle_longer_than(
    double now, double max_age) const
{
    std::vector<const std::string*> idle;
    for (const IdleEntry& entry : by_last_updated_) {
        // An age equal to max_age is kept: with now 100 and max_age 30, times 60 and 70 yield only
        // 60.
        if (!(now - entry.last_updated > max_age))
            break;
        idle.push_back(entry.address);
    }
    return idle;
}

}  // namespace monitor
