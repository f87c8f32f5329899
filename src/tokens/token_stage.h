#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "record/field_value.h"

namespace monitor {

// Where a token stands on its bonding curve, read from `progress`.
enum class TokenStage { fresh, filling, filled };
inline constexpr std::size_t TOKEN_STAGE_COUNT = 3;
inline constexpr double DEFAULT_FILLING_THRESHOLD = 0.70;
// The thresholds a trader may choose: 1% to 99%.
inline constexpr double STAGE_THRESHOLD_LOWEST = 0.01;
inline constexpr double STAGE_THRESHOLD_HIGHEST = 0.99;

// fresh below `threshold`, filling from it up to below 1, filled at 1 and
// above (a curve cannot fill twice; a value past 1 is read as full). An
// absent `progress` reads as 0, as the ranking's progress column reads it; a
// value coerce_float cannot read, or NaN, gives no stage.
std::optional<TokenStage> stage_of(const FieldValue& record, double threshold);

// A token's filing, kept in its pool entry: its stage (none when its
// progress cannot be read) and which entry into that stage is its current one.
struct StagePlace {
    static constexpr std::uint8_t NONE = 0xff;
    std::uint32_t entry = 0;
    std::uint8_t stage = NONE;

    std::optional<TokenStage> current() const
    {
        return stage == NONE ? std::nullopt : std::optional(static_cast<TokenStage>(stage));
    }
};

// How many of the latest entries into each stage keep their address and
// time: far more than the board's 50 rows, so that tokens that have since
// left rarely thin a column, and about a megabyte in all.
inline constexpr std::size_t RECENT_STAGE_ENTRIES = 4096;

// The latest entries into each stage, newest first. Each token's own filing
// lives in its pool entry (a StagePlace, in bytes the entry had spare), so
// the index costs the pool nothing per token: an entry whose token has left
// the stage or the pool is passed over when read.
class StageIndex {
public:
    struct Entry {
        TokenStage stage;
        // Known while the entry is among the latest RECENT_STAGE_ENTRIES.
        std::optional<double> entered;
    };

    // Files the token under the stage its record reads, as a new entry at
    // `now`; a token that stays in its stage keeps its entry.
    void track(StagePlace& place, const std::string& address, const FieldValue& record, double now);
    void forget(StagePlace& place);

    double threshold() const { return threshold_; }
    // Takes the new threshold; the caller then tracks every token once.
    void set_threshold(double threshold) { threshold_ = threshold; }

    // The token's entry, none when it has no stage.
    std::optional<Entry> entry_of(const StagePlace& place) const;
    // How many tokens the stage holds.
    std::size_t size(TokenStage stage) const { return counts_[static_cast<std::size_t>(stage)]; }

    // Calls visit(address, entry, entered) for the stage's latest entries,
    // newest first, until it returns false; the caller checks each against
    // the token's place.
    template <typename Visit>
    void visit_latest(TokenStage stage, Visit visit) const
    {
        const Recent& recent = recent_[static_cast<std::size_t>(stage)];
        std::uint32_t entry = recent.first_entry + static_cast<std::uint32_t>(recent.kept.size());
        for (auto slot = recent.kept.rbegin(); slot != recent.kept.rend(); ++slot) {
            if (!visit(slot->address, --entry, slot->entered))
                return;
        }
    }

private:
    struct Slot {
        std::string address;
        double entered;
    };
    struct Recent {
        std::deque<Slot> kept;  // oldest first
        std::uint32_t first_entry = 0;  // the entry number of kept.front()
    };

    double threshold_ = DEFAULT_FILLING_THRESHOLD;
    Recent recent_[TOKEN_STAGE_COUNT];
    std::size_t counts_[TOKEN_STAGE_COUNT] = {};
};

}  // namespace monitor
