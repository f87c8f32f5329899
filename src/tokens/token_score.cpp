#include "tokens/token_score.h"

#include "tokens/token_keys.h"
#include "tokens/token_score_breakdown.h"

#include <algorithm>
#include <array>

namespace monitor {

// One computation serves the score and its reasons.
double compute_token_score_100(const nlohmann::json& record)
{
    return compute_score_breakdown(record).total;
}

double compute_token_score_100(const CompactRecord& record)
{
    return compute_score_breakdown(record).total;
}

bool score_reads(std::string_view key)
{
    static constexpr std::array READ { EXCLUSIVE_KEY, PROGRESS_KEY, HOLDERS_KEY, LIQUIDITY_KEY,
        SOCIALS_KEY, MARKET_CAP_KEY, COUNT_KEY, COUNT_BUY_KEY, COUNT_SELL_KEY, TOP10_SHARE_KEY,
        INSIDER_SHARE_KEY, SNIPER_SHARE_KEY };
    return std::find(READ.begin(), READ.end(), key) != READ.end();
}

}  // namespace monitor
