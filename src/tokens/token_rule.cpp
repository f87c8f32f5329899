/*
 * Decides whether a token record meets a trader's rule by testing its conditions one after another
 * and stopping at the first that fails. A condition whose bound is unset passes before its field
 * is looked at, so a bad value matters only to a rule that uses it. A set bound goes through
 * condition_holds, which turns a failed conversion into a failed condition. Numeric fields that
 * are absent count as 0, so they meet a maximum of 0 or more but miss a positive minimum.
 */
#include "tokens/token_rule.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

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

}  // namespace

bool TokenRule::is_empty() const
{
    // A bound set to 0 is still a set condition, so such a rule is not empty. The defaulted
    // comparison takes in any field later added to TokenRule.
    return *this == TokenRule {};
}

bool passes_rule(const TokenRule& rule, const FieldValue& record)
{
    return score_holds(record, rule.min_score)
        && at_least(record, LIQUIDITY_KEY, rule.min_liquidity)
        && holders_hold(record, rule.min_holders) && market_cap_holds(record, rule.market_cap)
        && at_most(record, TOP10_SHARE_KEY, rule.max_top10_share)
        && at_most(record, INSIDER_SHARE_KEY, rule.max_insider_share)
        && at_most(record, SNIPER_SHARE_KEY, rule.max_sniper_share)
        && (!rule.requires_social_link || has_social_link(record));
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

}  // namespace monitor
