#pragma once

// Alerts without noise: each token is announced at most once in a session,
// and the announcements that come within one merge window go out together.

#include <algorithm>
#include <cstddef>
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

    // Forgets the announced tokens that `still_held` (a predicate on the
    // address) says have left, those queued aside: a token that comes back
    // is news again, one that stays is still announced. Runs only once the
    // set exceeds `held` (how many tokens the caller holds) by a quarter and
    // more, so its pass over the set costs a few lookups per announcement.
    template <typename StillHeld>
    void forget_departed(std::size_t held, StillHeld still_held)
    {
        if (announced_.size() <= held + std::max(held / 4, MIN_DEPARTED_SLACK))
            return;
        std::unordered_set<std::string> queued;
        for (const Announcement& announcement : pending_)
            queued.insert(announcement.address);
        std::erase_if(announced_, [&](const std::string& address) {
            return !still_held(address) && !queued.contains(address);
        });
    }
    std::size_t announced_count() const { return announced_.size(); }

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
    static constexpr std::size_t MIN_DEPARTED_SLACK = 64;

    const Clock& clock_;
    double merge_seconds_;
    std::unordered_set<std::string> announced_;
    std::vector<Announcement> pending_;
    double window_opened_ = 0.0;
};

}  // namespace monitor
