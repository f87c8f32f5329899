#pragma once

// The tokens a trader follows (自选): the pool keeps them beyond its
// ceiling, each has a history from the moment it was added, and its entries
// into 即将打满 and 已打满 are noted once each, as its updates are written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/field_value.h"
#include "tokens/token_history.h"
#include "tokens/token_stage.h"

namespace monitor {

struct WatchedToken {
    std::string address;
    double added_at = 0.0;
    // NaN where the record had no readable market cap when added.
    double market_cap_at_add = 0.0;
    // The stages already noted: each is noted once, dips and returns alike.
    bool filling_noted = false;
    bool filled_noted = false;
    HistoryWatch history;
};

// A watched token that entered 即将打满 or 已打满.
struct StageNote {
    std::string address;
    TokenStage stage;
    double at;
};

class Watchlist {
public:
    // Far more than a trader follows by hand, and few beside the pool's ceiling.
    static constexpr std::size_t MAX_WATCHED = 500;

    // Adds the token with the figures `record` holds now; its stage now is
    // known, not news. False when it is watched already or the list is full.
    bool add(const std::string& address, const FieldValue& record, std::optional<TokenStage> stage,
        HistoryWatch history, double now);
    bool remove(std::string_view address);
    bool contains(std::string_view address) const { return places_.contains(std::string(address)); }
    std::size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    // In the order added.
    const std::vector<WatchedToken>& tokens() const { return tokens_; }
    const WatchedToken* find(std::string_view address) const;

    // A token restored from the kept settings that the pool does not hold
    // yet: watched once it comes (see watch_arrived_tokens). Within the bound.
    void expect(const std::string& address);
    const std::vector<std::string>& expected() const { return expected_; }
    std::vector<std::string> take_expected() { return std::exchange(expected_, {}); }
    // What the kept settings keep: the watched addresses, then the expected.
    std::vector<std::string> addresses() const;

    // A write of `address`'s record: notes its first entry into each of the
    // two late stages.
    void follow(const std::string& address, std::optional<TokenStage> stage, double now)
    {
        if (!places_.empty())
            follow_token(address, stage, now);
    }
    // The notes since the last call, in the order they came.
    std::vector<StageNote> take_stage_notes() { return std::exchange(notes_, {}); }

private:
    void follow_token(const std::string& address, std::optional<TokenStage> stage, double now);
    static void mark_reached(WatchedToken& token, std::optional<TokenStage> stage);

    std::vector<WatchedToken> tokens_;
    std::unordered_map<std::string, std::size_t> places_;
    std::vector<StageNote> notes_;
    std::vector<std::string> expected_;
};

}  // namespace monitor
