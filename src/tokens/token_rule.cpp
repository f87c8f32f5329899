#include "tokens/token_rule.h"

#include "tokens/token_keys.h"
#include "tokens/token_marks.h"
#include "tokens/token_values.h"

#include <cmath>

namespace monitor {

namespace {

const nlohmann::json ABSENT = nullptr;
const nlohmann::json ZERO = 0;
const nlohmann::json EMPTY_OBJECT = nlohmann::json::object();

// A value the condition cannot read fails it; so does NaN, which no bound
// admits.
template <typename Read, typename Test>
bool condition_holds(Read read, Test test)
{
    try {
        // The read has to happen here, inside the try: a value converted by the caller beforehand
        // would throw past the catch.
        return test(read());
    } catch (const ConversionError&) {
        return false;
    }
}

double float_field(const FieldValue& record, std::string_view key)
{
    return coerce_float(field_or(record, key, ZERO));
}

bool at_most(const FieldValue& record, std::string_view key, const std::optional<double>& bound)
{
    return !bound
        || condition_holds([&] { return float_field(record, key); },
            [&](double value) { return value <= *bound; });
}

bool at_least(const FieldValue& record, std::string_view key, const std::optional<double>& bound)
{
    return !bound
        || condition_holds([&] { return float_field(record, key); },
            [&](double value) { return value >= *bound; });
}

bool score_holds(const FieldValue& record, const std::optional<double>& bound)
{
    return !bound
        || condition_holds([&] { return ordering_value(field_or(record, SCORE_KEY, ZERO)); },
            [&](double score) { return score >= *bound; });
}

bool holders_hold(const FieldValue& record, const std::optional<std::int64_t>& bound)
{
    return !bound
        || condition_holds([&] { return coerce_int(field_or(record, HOLDERS_KEY, ZERO)); },
            [&](std::int64_t holders) { return holders >= *bound; });
}

bool market_cap_holds(const FieldValue& record, const std::optional<MarketCapRange>& range)
{
    // Both ends are tested on a single read; a NaN cap fails the first comparison.
    return !range
        || condition_holds([&] { return float_field(record, MARKET_CAP_KEY); },
            [&](double cap) { return cap >= range->low && cap <= range->high; });
}

// The socials mark of the ranking: an object whose website or twitter is
// true. A true `socials` that is no object cannot be read.
bool has_social_link(const FieldValue& record)
{
    const FieldValue socials = field_or(record, SOCIALS_KEY, EMPTY_OBJECT);
    // A socials value of another type is simply no link here, whereas the score's function of the
    // same name throws for it.
    if (!is_truthy(socials) || !socials.is_object())
        return false;
    return is_truthy(field_or(socials, WEBSITE_KEY, ABSENT))
        || is_truthy(field_or(socials, TWITTER_KEY, ABSENT));
}

// A share for a condition on the marks: absent reads as 0, like the other
// shares; outside 0 to 1 it cannot be a share and fails.
bool share_within(const FieldValue& record, std::string_view key,
    const std::optional<double>& bound, bool at_least_bound)
{
    return !bound
        || condition_holds([&] { return float_field(record, key); },
            [&](double share) {
                if (!(share >= 0.0 && share <= 1.0))
                    return false;
                return at_least_bound ? share >= *bound : share <= *bound;
            });
}

bool dev_not_sold_out(const FieldValue& record)
{
    return condition_holds([&] { return float_field(record, DEV_POSITION_KEY); },
        [](double p) { return p != 2.0 && !std::isnan(p); });
}

bool fills_hold(const FieldValue& record, const std::optional<std::int64_t>& bound)
{
    return !bound
        || condition_holds([&] { return coerce_int(field_or(record, DEV_FILLS_KEY, ZERO)); },
            [&](std::int64_t fills) { return fills >= *bound; });
}

bool no_wash_trading(const FieldValue& record)
{
    const auto dev = tag_of(record, DEV_WASH_TRADING_KEY);
    const auto insider = tag_of(record, INSIDER_WASH_TRADING_KEY);
    return dev && insider && !*dev && !*insider;
}

// An absent rate is no tax; one that cannot be read, or outside 0 to 1, fails.
bool tax_holds(const FieldValue& record, const std::optional<double>& bound)
{
    if (!bound)
        return true;
    const bool rate_absent = !record.member(TAX_RATE_KEY).has_value();
    const std::optional<double> tax = rate_absent && tag_of(record, LAUNCH_TAX_KEY).has_value()
        ? std::optional(0.0)
        : tax_share_of(record);
    return tax && *tax >= 0.0 && *tax <= 1.0 && *tax <= *bound;
}

bool counts_hold(const TokenRule& rule, const PoolCounts& counts)
{
    if (rule.excludes_copycats && counts.same_name != 1u)
        return false;
    return !rule.max_same_creator
        || (counts.same_creator
            && static_cast<std::int64_t>(*counts.same_creator) <= *rule.max_same_creator);
}

bool mark_conditions_hold(const TokenRule& rule, const FieldValue& record)
{
    return (!rule.excludes_dev_sold_out || dev_not_sold_out(record))
        && share_within(record, DEV_SHARE_KEY, rule.max_dev_share, false)
        && share_within(record, BUNDLER_SHARE_KEY, rule.max_bundler_share, false)
        && share_within(record, NEW_WALLET_SHARE_KEY, rule.max_new_wallet_share, false)
        && share_within(record, KOL_SHARE_KEY, rule.min_kol_share, true)
        && fills_hold(record, rule.min_dev_fills)
        && (!rule.excludes_wash_trading || no_wash_trading(record))
        && tax_holds(record, rule.max_tax);
}

}  // namespace

bool mark_conditions_read(std::string_view key)
{
    for (const std::string_view read :
        { DEV_POSITION_KEY, DEV_SHARE_KEY, BUNDLER_SHARE_KEY, NEW_WALLET_SHARE_KEY, KOL_SHARE_KEY,
            DEV_FILLS_KEY, DEV_WASH_TRADING_KEY, INSIDER_WASH_TRADING_KEY, LAUNCH_TAX_KEY,
            TAX_RATE_KEY, NAME_KEY, SYMBOL_KEY, DEV_ADDRESS_KEY, CREATE_TIME_KEY }) {
        if (key == read)
            return true;
    }
    return false;
}

bool TokenRule::is_empty() const
{
    // A bound set to 0 is still a set condition, so such a rule is not empty. The defaulted
    // comparison takes in any field later added to TokenRule.
    return *this == TokenRule {};
}

bool passes_rule(const TokenRule& rule, const FieldValue& record, const PoolCounts& counts)
{
    return score_holds(record, rule.min_score)
        && at_least(record, LIQUIDITY_KEY, rule.min_liquidity)
        && holders_hold(record, rule.min_holders) && market_cap_holds(record, rule.market_cap)
        && at_most(record, TOP10_SHARE_KEY, rule.max_top10_share)
        && at_most(record, INSIDER_SHARE_KEY, rule.max_insider_share)
        && at_most(record, SNIPER_SHARE_KEY, rule.max_sniper_share)
        && (!rule.requires_social_link || has_social_link(record))
        && mark_conditions_hold(rule, record) && counts_hold(rule, counts);
}

TokenRule strict_anti_rug_rule()
{
    // Score, holders and market cap stay unset and so are not tested. The bounds are inclusive: a
    // top-10 share of exactly 0.3 passes, 0.31 does not.
    TokenRule rule;
    rule.max_top10_share = 0.3;
    rule.max_insider_share = 0.1;
    rule.max_sniper_share = 0.1;
    rule.min_liquidity = 10'000.0;
    rule.requires_social_link = true;
    return rule;
}

TokenRule strict_anti_rug_dev_rule()
{
    TokenRule rule = strict_anti_rug_rule();
    rule.excludes_dev_sold_out = true;
    rule.max_bundler_share = 0.2;
    rule.excludes_wash_trading = true;
    rule.max_tax = 0.05;
    return rule;
}

}  // namespace monitor
