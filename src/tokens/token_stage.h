#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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
// value coerce_float cannot read, NaN or infinite (as the score refuses it)
// gives no stage.
std::optional<TokenStage> stage_of(const FieldValue& record, double threshold);

// A token's filing, kept in its pool entry: its stage (none when its
// progress cannot be read) and the number of its entry into that stage. The
// number never wraps (56 bits at a million entries a second last two
// thousand years) and shares one word with the stage. One bit of the word
// belongs to the pool entry (whether its token was announced), where it
// costs the entry nothing; the index never reads it.
struct StagePlace {
    static constexpr std::uint8_t NONE = 0x7f;
    std::uint64_t entry : 56 = 0;
    std::uint64_t stage : 7 = NONE;
    std::uint64_t announced : 1 = 0;

    std::optional<TokenStage> current() const
    {
        return stage == NONE ? std::nullopt : std::optional(static_cast<TokenStage>(stage));
    }
};

// The rows the board shows of each stage: while a stage holds at least this
// many tokens, at least this many keep an entry.
inline constexpr std::size_t STAGE_ROWS_SHOWN = 50;

// How many of the latest entries into each stage keep their address and
// time: far more than the board's 50 rows, and about a megabyte in all.
inline constexpr std::size_t RECENT_STAGE_ENTRIES = 4096;

// The latest entries into each stage, newest first, one per token: a token
// that leaves its stage (or the pool) takes its entry with it, so a token
// that keeps coming back holds one entry, not one per return. Each token's
// own filing lives in its pool entry (a StagePlace, in bytes the entry had
// spare), so the index costs the pool nothing per token.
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
    // How many of them keep an entry among the latest.
    std::size_t kept(TokenStage stage) const
    {
        return recent_[static_cast<std::size_t>(stage)].size();
    }
    // Whether so many of the latest entries have left that the stage holds
    // tokens beyond them while fewer than `wanted` are kept: the caller then
    // hands the stage's unkept tokens to keep_older().
    bool thinned(TokenStage stage, std::size_t wanted) const
    {
        return kept(stage) < wanted && size(stage) > kept(stage);
    }
    // Keeps a token of the stage whose entry was dropped as older than
    // every kept one, its time unknown; false once the stage keeps its most.
    bool keep_older(StagePlace& place, const std::string& address);

    // Calls visit(address, entry, entered) for the stage's latest entries,
    // newest first, until it returns false; entered is NaN where unknown.
    template <typename Visit>
    void visit_latest(TokenStage stage, Visit visit) const
    {
        const Recent& recent = recent_[static_cast<std::size_t>(stage)];
        for (auto slot = recent.rbegin(); slot != recent.rend(); ++slot) {
            if (!visit(slot->second.address, slot->first, slot->second.entered))
                return;
        }
    }

private:
    struct Slot {
        std::string address;
        double entered;
    };
    // By entry number, oldest first.
    using Recent = std::map<std::uint64_t, Slot>;

    bool is_kept(const StagePlace& place) const;

    double threshold_ = DEFAULT_FILLING_THRESHOLD;
    Recent recent_[TOKEN_STAGE_COUNT];
    // Numbers for new entries count up from FIRST_ENTRY, those kept older
    // down from below it: no number is given twice, so a token whose entry
    // was dropped never takes another token's.
    static constexpr std::uint64_t FIRST_ENTRY = std::uint64_t { 1 } << 54;
    std::uint64_t next_entry_ = FIRST_ENTRY;
    std::uint64_t next_older_entry_ = FIRST_ENTRY - 1;
    std::size_t counts_[TOKEN_STAGE_COUNT] = {};
};

}  // namespace monitor
