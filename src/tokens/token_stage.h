#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The pool's tokens by stage, each ordered by the time it entered its stage,
// newest first. The store tracks a token at every write of its record and
// forgets it when it leaves the pool.
class StageIndex {
public:
    // Files `address` under the stage its record reads; a token that stays
    // in its stage keeps its time. `address` must be the pool's key and stay
    // alive until forgotten.
    void track(const std::string& address, const FieldValue& record, double now);
    void forget(const std::string& address);

    double threshold() const { return threshold_; }
    // Takes the new threshold; the caller then tracks every token once.
    void set_threshold(double threshold) { threshold_ = threshold; }

    struct Entry {
        TokenStage stage;
        double entered;
    };
    std::optional<Entry> find(std::string_view address) const;
    std::size_t size(TokenStage stage) const;

    // Calls visit(address, entered) newest first until it returns false.
    template <typename Visit>
    void visit_newest_first(TokenStage stage, Visit visit) const
    {
        for (const Slot& slot : by_entry_[static_cast<std::size_t>(stage)]) {
            if (!visit(*slot.address, slot.entered))
                return;
        }
    }

private:
    struct Slot {
        double entered;
        std::uint64_t sequence;  // later entries of equal time come first
        const std::string* address;
    };
    struct NewerFirst {
        bool operator()(const Slot& left, const Slot& right) const
        {
            if (left.entered != right.entered)
                return left.entered > right.entered;
            return left.sequence > right.sequence;
        }
    };
    using Order = std::set<Slot, NewerFirst>;
    struct Filed {
        TokenStage stage;
        Order::iterator place;
    };

    double threshold_ = DEFAULT_FILLING_THRESHOLD;
    std::uint64_t next_sequence_ = 0;
    Order by_entry_[TOKEN_STAGE_COUNT];
    std::unordered_map<std::string_view, Filed> filed_;
};

}  // namespace monitor
