/*
 * Scores the candidates that hold a record and pass the filter, then sorts just far enough to put
 * the leading `limit` in order. The result points into the caller's map, so it is usable only
 * while those entries stay in place.
 */
#include "tokens/ranked_candidates.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;

double ranking_score(const FieldValue& record, std::optional<std::string>* unreadable)
{
    const FieldValue score = field_or(record, SCORE_KEY, ZERO);
    if (!score.is_number() && !score.is_boolean()) {
        if (unreadable && !*unreadable) {
            try {
                // Called just for its message: the score counts as 0 whether or not this throws.
                ordering_value(score);
            } catch (const ConversionError& failure) {
                *unreadable = failure.what();
            }
        }
        return 0.0;
    }
    const double value = ordering_value(score);
    // NaN compares false with every number, which would break the strict ordering that
    // partial_sort relies on.
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

std::vector<const CandidateMap::value_type*> top_ranked_candidates(const CandidateMap& candidates,
    std::size_t limit, std::optional<std::string>* unreadable, const TokenRule* filter)
{
    using Entry = const CandidateMap::value_type*;
    struct Scored {
        double score;
        std::size_t position;
        Entry entry;
    };
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (const auto& entry : candidates) {
        if (entry.second && (!filter || passes_rule(*filter, *entry.second)))
            scored.push_back({ ranking_score(*entry.second, unreadable), scored.size(), &entry });
    }
    // Ties broken by position give what a full stable sort would, at the
    // cost of sorting only the first `limit`.
    const auto cut = scored.begin() + static_cast<std::ptrdiff_t>(std::min(limit, scored.size()));
    std::partial_sort(
        scored.begin(), cut, scored.end(), [](const Scored& left, const Scored& right) {
            // Scores 5, 7, 5 at positions 0, 1, 2 with a limit of 2 give positions 1, then 0.
            return left.score != right.score ? left.score > right.score
                                             : left.position < right.position;
        });
    std::vector<Entry> top;
    top.reserve(static_cast<std::size_t>(cut - scored.begin()));
    for (auto item = scored.begin(); item != cut; ++item)
        top.push_back(item->entry);
    return top;
}

}  // namespace monitor
