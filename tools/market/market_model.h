#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "live_token.h"
#include "market_rhythm.h"
#include "random_source.h"
#include "token_factory.h"

namespace market {

struct MarketRates {
    // The busiest day on record.
    double new_tokens_per_day = 48000.0;
    // Update records a second at average activity.
    double updates_per_second = 40.0;
    // Scales both, bursts included: 10 for a stress run.
    double multiplier = 1.0;
    // Updates carry the whole record, as the service sends some, instead of
    // the keys that changed.
    bool full_record_updates = false;
    // Quiet tokens of the past week that a new subscriber gets before the
    // snapshot: the pool that days of listening leave behind.
    std::size_t week_old_tokens = 0;
};

// One message for the wire, with what the simulator keeps books on.
struct MarketMessage {
    std::string text;
    bool new_tokens = false;
    std::vector<std::string> addresses;  // of the well-formed records in it
    int bad_records = 0;
};

// A market of young meme tokens that lives in steps of TICK_MS of its own
// time: tokens launch at the day's rhythm, trade, finish or fade away. It
// knows nothing of sockets or wall clocks, so one seed and one start time
// give the same messages, byte for byte.
class MarketModel {
public:
    static constexpr int TICK_MS = 100;
    static constexpr std::size_t MAX_LIVE_TOKENS = 6000;
    static constexpr std::size_t SNAPSHOT_BATCH = 50;

    MarketModel(std::uint64_t seed, MarketRates rates, std::int64_t start_ms);

    // Lets the market live for a while without anyone listening.
    void run_quietly(std::int64_t duration_ms);
    // The messages of the next tick: at most one batch of new tokens and one
    // batch of updates, each in either envelope.
    std::vector<MarketMessage> advance() { return advance_tick(true); }
    // The latest live tokens as they stand, oldest first, as new-token
    // batches, after the week-old tokens of the rates.
    std::vector<MarketMessage> snapshot(std::size_t how_many);

    // Injected faults. They, and snapshots, draw from a random source of their
    // own, so the market that follows is the same with or without them.
    MarketMessage bad_records_message();
    MarketMessage oversized_message(std::size_t at_least_bytes);

    std::int64_t now_ms() const { return now_ms_; }
    std::size_t live_tokens() const { return live_.size(); }
    std::uint64_t launched() const { return launched_; }
    const MarketRhythm& rhythm() const { return rhythm_; }

private:
    std::vector<MarketMessage> advance_tick(bool with_text);
    nlohmann::json launch_tokens(int how_many, std::vector<std::string>& addresses);
    nlohmann::json trade_tokens(int how_many, std::vector<std::string>& addresses, bool with_text);
    LiveToken* pick_trading_token();
    std::vector<MarketMessage> week_old_snapshot();
    void bury_the_faded();
    static std::string envelope(
        RandomSource& random, const char* stream, nlohmann::json batch, bool with_text = true);

    RandomSource random_;
    RandomSource side_random_;
    MarketRates rates_;
    MarketRhythm rhythm_;
    TokenFactory factory_;
    std::deque<LiveToken> live_;  // in launch order
    std::int64_t now_ms_;
    std::uint64_t ticks_ = 0;
    std::uint64_t launched_ = 0;
};

}  // namespace market
