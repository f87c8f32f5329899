#pragma once

// The potential score with its reasons: the gate that stopped a record, or
// each part with the inputs that decided it. compute_token_score_100 is this
// computation's total, so the reasons can never disagree with the score.

#include <cstdint>

#include "record/field_value.h"

namespace monitor {

// Why a record scores 0 before any part is counted; `none` when it passed.
enum class ScoreGate {
    none,
    not_exclusive,
    progress_absent,  // no `progress` counts as finished
    progress_finished,  // at least 0.95
    holders_unreadable,
    liquidity_unreadable,
    too_few_holders,  // below 10
    too_little_liquidity,  // below 3000, or NaN
};

struct ScoreBreakdown {
    ScoreGate gate = ScoreGate::none;

    // Read by the gates; each is set once its gate has been reached.
    double progress = 0.0;
    std::int64_t holders = 0;
    double liquidity = 0.0;

    // The parts, set only when every gate passed.
    double holder_points = 0.0;
    bool has_social_link = false;
    double community_points = 0.0;  // holder_points, plus 5 with a social link

    double market_cap = 0.0;
    double market_cap_points = 0.0;

    std::int64_t trades = 0;
    double activity_base = 0.0;
    std::int64_t buys = 0;
    std::int64_t sells = 0;
    double buy_sell_ratio = 0.0;  // 1 when sells is not above 0
    double multiplier = 1.0;  // 1.5, 1.2, or 1 for none
    double activity_points = 0.0;  // activity_base * multiplier
    double market_points = 0.0;  // market_cap_points + min(activity_points, 15)

    double top10_share = 0.0;
    double insider_share = 0.0;
    double sniper_share = 0.0;
    double concentration_penalty = 0.0;  // 15, 10, 5 or 0
    double insider_sniper_penalty = 0.0;  // 15, 10 or 0
    double safety_points = 0.0;  // (30 - concentration) - insider/sniper

    // (community + market) + max(0, safety); 0 for a gated record.
    double total = 0.0;
};

// Reads the record only. Throws ConversionError exactly where and as the
// score does: a progress that is no number, a socials value that is true
// but no object, or an unreadable value from marketCap onwards.
ScoreBreakdown compute_score_breakdown(const FieldValue& record);

}  // namespace monitor
