#include "tokens/token_score.h"

#include "tokens/token_score_breakdown.h"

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

}  // namespace monitor
