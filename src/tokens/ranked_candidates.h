#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tokens/candidate_map.h"
#include "tokens/token_record.h"
#include "tokens/token_rule.h"

namespace monitor {

// Ranked rows shown; a pinned search result may add one.
inline constexpr std::size_t MAX_RANK_TOKENS_DISPLAY = 50;

// The candidate entries that rank highest: stably sorted by `score`, highest
// first, so equal scores keep the candidates' insertion order, and cut to
// `limit`. A score that is not a number (or a boolean), and NaN, count as 0;
// the message of the first score that could not be read, in the candidates'
// order, goes to `unreadable` when given. With a `filter`, only the
// candidates that pass it are ranked.
std::vector<const CandidateMap::value_type*> top_ranked_candidates(const CandidateMap& candidates,
    std::size_t limit, std::optional<std::string>* unreadable = nullptr,
    const TokenRule* filter = nullptr);

}  // namespace monitor
