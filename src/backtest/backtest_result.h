#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tokens/token_marks.h"
#include "tokens/token_rule.h"

namespace monitor {

// A rule under test and the name the report gives it.
struct NamedRule {
    std::string name;
    TokenRule rule;
};

// A stretch of the recording without the market: a reconnect, or a silence
// over BACKTEST_SILENCE_SECONDS between two messages.
struct RecordingGap {
    enum class Kind { reconnect, silence };
    Kind kind = Kind::silence;
    double from = 0.0;  // wall-clock seconds
    double to = 0.0;  // equal to `from` for a reconnect
    std::string reason;  // a reconnect's, as recorded
};

// A line that could not be read: counted and named, the run goes on.
struct BadLine {
    std::string file;
    std::int64_t line = 0;
    std::string reason;
};

// What a live alert would have told, and what became of the token after.
struct AnnouncedToken {
    std::string address;
    std::string name;
    std::string symbol;
    double alert_at = 0.0;  // the refresh tick that announced it
    double delivered_at = 0.0;  // when the merged alert went out (0: never, the run ended)
    double market_cap_at_alert = 0.0;
    double score_at_alert = 0.0;
    double liquidity_at_alert = 0.0;
    double holders_at_alert = 0.0;
    double progress_at_alert = 0.0;
    std::vector<TokenMark> marks_at_alert;  // riskiest first
    double peak_market_cap = 0.0;
    double peak_at = 0.0;
    std::optional<double> filled_at;
    double market_cap_at_end = 0.0;
    bool found_midway
        = false;  // first seen through an update: its creation is not in the recording
    bool open_at_end = false;  // unfilled, and the recording ends within an hour of the alert

    std::optional<double> seconds_to_fill() const;
    // Peak market cap after the alert over the one at it; none when that is not positive.
    std::optional<double> peak_multiple() const;
};

// A condition of the rule, and how many tokens that filled it alone turned away.
struct TurnedAway {
    std::string condition;
    std::size_t tokens = 0;
};

struct RuleOutcome {
    NamedRule rule;
    std::vector<AnnouncedToken> announced;  // in the order announced
    // Passing at the first judgement: known, as at a quiet start, and not announced.
    std::size_t known_at_start = 0;
    std::vector<TurnedAway> turned_away;

    std::size_t filled() const;
    std::size_t decided() const;  // announced, less those still open at the end
    std::optional<double> hit_rate() const;  // filled / decided
    std::optional<double> median_seconds_to_fill() const;
    std::optional<double> median_peak_multiple() const;
    std::optional<double> p90_peak_multiple() const;
};

struct BacktestResult {
    std::vector<std::string> recordings;
    double start = 0.0;  // wall-clock seconds of the first message
    double end = 0.0;  // of the last
    // The recordings whose start was taken from the first new token's
    // creation time (they have no start line).
    std::vector<std::string> start_from_first_creation;
    std::vector<RecordingGap> gaps;
    std::int64_t messages = 0;
    std::int64_t refused_messages = 0;  // not JSON, beyond the bounds, no object
    std::int64_t failed_elements = 0;
    std::vector<BadLine> bad_lines;
    std::size_t tokens_seen = 0;
    std::size_t new_tokens_created = 0;
    std::size_t exclusive_created = 0;
    // Exclusive tokens created in the recording that filled, or had an hour
    // after creation to do so; and those that filled.
    std::size_t exclusive_decided = 0;
    std::size_t exclusive_filled = 0;
    std::vector<RuleOutcome> rules;
    bool cancelled = false;

    std::optional<double> base_rate() const;
    // Hit rate over base rate, for the rule at `index`.
    std::optional<double> lift(std::size_t index) const;
};

// A silence longer than this is a gap, as the live client says so.
inline constexpr double BACKTEST_SILENCE_SECONDS = 30.0;
// An alert this close to the end without a fill is still open.
inline constexpr double BACKTEST_OPEN_SECONDS = 3600.0;

}  // namespace monitor
