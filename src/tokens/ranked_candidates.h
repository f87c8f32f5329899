#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tokens/candidate_map.h"

namespace monitor {

// Ranked rows shown; a pinned search result may add one.
inline constexpr std::size_t MAX_RANK_TOKENS_DISPLAY = 50;

// The candidate entries that rank highest, cut to `limit`: by `score`,
// highest first, equal scores in the candidates' admission order (what a
// stable sort of the map gives). A score that is not a number (or a
// boolean), and NaN, count as 0; the message of the first score that could
// not be read, in the candidates' order, goes to `unreadable` when given.
// With `passing_only`, only the candidates that pass the rule are ranked.
// Read from the map's kept order: the cost follows `limit`, not the map.
std::vector<const CandidateMap::value_type*> top_ranked_candidates(const CandidateMap& candidates,
    std::size_t limit, std::optional<std::string>* unreadable = nullptr, bool passing_only = false);

}  // namespace monitor
