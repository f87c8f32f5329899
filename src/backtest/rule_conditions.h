#pragma once

#include <string>
#include <vector>

#include "tokens/token_rule.h"

namespace monitor {

// One condition that a rule sets, and the same rule without it: a token that
// fails the rule but passes it without the condition was turned away by that
// condition alone.
struct RuleCondition {
    std::string name;
    TokenRule rule_without;
};

std::vector<RuleCondition> conditions_of(const TokenRule& rule);

}  // namespace monitor
