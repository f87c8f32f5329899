#pragma once

// Alerts without noise: each token is announced at most once in a session,
// and the announcements that come within one merge window go out together.

#include <string>
#include <unordered_set>
#include <vector>

#include "tokens/clock.h"
#include "tokens/token_record.h"

namespace monitor {

// How long announcements gather before they go out as one alert.
inline constexpr double ALERT_MERGE_SECONDS = 10.0;

struct Announcement {
    std::string address;
    TokenRecord record;
};

class AlertBatcher {
public:
    // `clock` must outlive the batcher.
    explicit AlertBatcher(const Clock& clock, double merge_seconds = ALERT_MERGE_SECONDS);

    // Queues `address` unless it was announced before in this session; the
    // first announcement of a batch opens its merge window. Returns whether
    // it was queued.
    bool announce(const std::string& address, TokenRecord record);

    bool was_announced(const std::string& address) const { return announced_.contains(address); }

    // Counts `address` as announced without queueing it: a token already
    // known when alerts come on is not news.
    void mark_known(const std::string& address) { announced_.insert(address); }

    // Counts `address` as never announced: a token dropped from a batch
    // because it no longer passed may be announced when it passes again.
    void forget(const std::string& address) { announced_.erase(address); }

    // The batch whose merge window has closed, in the order announced; empty
    // while the window is open or nothing is queued.
    std::vector<Announcement> take_due();

    // Forgets the queued announcements, as if they had never been made: they
    // may be announced again later.
    void drop_pending();

    // When the open batch is due; only meaningful while one is queued.
    bool has_pending() const { return !pending_.empty(); }
    double due_at() const { return window_opened_ + merge_seconds_; }

private:
    const Clock& clock_;
    double merge_seconds_;
    std::unordered_set<std::string> announced_;
    std::vector<Announcement> pending_;
    double window_opened_ = 0.0;
};

}  // namespace monitor
