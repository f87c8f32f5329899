#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "record/field_value.h"
#include "tokens/idle_order.h"

namespace monitor {

// The pool's tokens that the cleanup may ever remove, those whose `progress`
// equals 1, ordered by `last_updated`, so a cleanup reads only the idle ones
// instead of the whole pool. The store updates an entry whenever either value
// of a pool record may have changed.
class FinishedTokenIndex {
public:
    // Files `address` by its record's `last_updated` while the record's
    // `progress` equals 1, and drops it otherwise. `address` must be the
    // pool's key and stay alive until forgotten. A `last_updated` that is not
    // a number (age 0) or NaN can never make the token expire, so it is not
    // filed.
    void track(const std::string& address, const FieldValue& record);
    // Whether track() files this record. The index holds exactly the records
    // it filed at their last track(), so a write that leaves a record unfiled
    // before and after needs no track() at all: most tokens never finish.
    static bool files(const FieldValue& record);
    void forget(const std::string& address);

    // The oldest filed address if its age, now minus last_updated, is
    // greater than `max_age`, else nullptr. The age falls as last_updated
    // grows, also in rounded arithmetic, so when the oldest is young, all are.
    const std::string* oldest_idle_longer_than(double now, double max_age) const;

    std::size_t size() const { return filed_at_.size(); }

private:
    IdleOrder by_last_updated_;
    std::unordered_map<std::string_view, double> filed_at_;
};

}  // namespace monitor
