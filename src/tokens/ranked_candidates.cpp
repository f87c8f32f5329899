#include "tokens/ranked_candidates.h"

namespace monitor {

std::vector<const CandidateMap::value_type*> top_ranked_candidates(const CandidateMap& candidates,
    std::size_t limit, std::optional<std::string>* unreadable, bool passing_only)
{
    std::vector<const CandidateMap::value_type*> top;
    if (limit > 0) {
        candidates.visit_ranked(passing_only, [&](const CandidateMap::value_type& entry) {
            top.push_back(&entry);
            return top.size() < limit;
        });
    }
    if (unreadable && !*unreadable)
        *unreadable = candidates.first_unreadable_score(passing_only);
    return top;
}

}  // namespace monitor
