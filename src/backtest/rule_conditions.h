#pragma once

#include <string>
#include <vector>

#include "tokens/token_rule.h"

namespace monitor {

// One condition that a rule sets, as a rule of its own: a token that fails
// this condition and passes every other was turned away by it alone.
struct RuleCondition {
    std::string name;
    TokenRule only;
};

std::vector<RuleCondition> conditions_of(const TokenRule& rule);

}  // namespace monitor
