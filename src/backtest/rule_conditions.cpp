#include "backtest/rule_conditions.h"

namespace monitor {

namespace {

template <typename Field>
void add_if_set(std::vector<RuleCondition>& conditions, const TokenRule& rule, const char* name,
    Field TokenRule::*field)
{
    if (rule.*field == Field {})
        return;
    TokenRule only;
    only.*field = rule.*field;
    conditions.push_back({ name, only });
}

}  // namespace

std::vector<RuleCondition> conditions_of(const TokenRule& rule)
{
    std::vector<RuleCondition> conditions;
    add_if_set(conditions, rule, "潜力分至少", &TokenRule::min_score);
    add_if_set(conditions, rule, "流动性至少", &TokenRule::min_liquidity);
    add_if_set(conditions, rule, "持有人至少", &TokenRule::min_holders);
    add_if_set(conditions, rule, "市值介于", &TokenRule::market_cap);
    add_if_set(conditions, rule, "Top10持仓至多", &TokenRule::max_top10_share);
    add_if_set(conditions, rule, "内部人持仓至多", &TokenRule::max_insider_share);
    add_if_set(conditions, rule, "狙击手持仓至多", &TokenRule::max_sniper_share);
    add_if_set(conditions, rule, "有社媒链接", &TokenRule::requires_social_link);
    add_if_set(conditions, rule, "排除开发者已清仓", &TokenRule::excludes_dev_sold_out);
    add_if_set(conditions, rule, "开发者持仓至多", &TokenRule::max_dev_share);
    add_if_set(conditions, rule, "捆绑至多", &TokenRule::max_bundler_share);
    add_if_set(conditions, rule, "新钱包至多", &TokenRule::max_new_wallet_share);
    add_if_set(conditions, rule, "KOL至少", &TokenRule::min_kol_share);
    add_if_set(conditions, rule, "开发者曾打满至少", &TokenRule::min_dev_fills);
    add_if_set(conditions, rule, "排除刷量", &TokenRule::excludes_wash_trading);
    add_if_set(conditions, rule, "税至多", &TokenRule::max_tax);
    add_if_set(conditions, rule, "排除仿盘", &TokenRule::excludes_copycats);
    add_if_set(conditions, rule, "同一开发者至多", &TokenRule::max_same_creator);
    return conditions;
}

}  // namespace monitor
