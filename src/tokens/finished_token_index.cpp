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
        by_last_updated_.erase(IdleEntry { filed->second, &address });
        if (!expirable) {
            filed_at_.erase(filed);
            return;
        }
        filed->second = at;
    } else {
        filed_at_.emplace(address, at);
    }
    // Filed when written, so most often as the youngest: no search then.
    by_last_updated_.insert(by_last_updated_.end(), IdleEntry { at, &address });
}

void FinishedTokenIndex::forget(const std::string& address)
{
    const auto filed = filed_at_.find(address);
    if (filed == filed_at_.end())
        return;
    by_last_updated_.erase(IdleEntry { filed->second, &address });
    filed_at_.erase(filed);
}

const std::string* FinishedTokenIndex::oldest_idle_longer_than(double now, double max_age) const
{
    if (by_last_updated_.empty())
        return nullptr;
    const IdleEntry& oldest = *by_last_updated_.begin();
    return now - oldest.last_updated > max_age ? oldest.address : nullptr;
}

}  // namespace monitor
