/*
 * Computes a token's score in two stages and keeps the inputs and partial results that led to it.
 * The gates run first and stop at the first one that closes, leaving the total at 0. A record that
 * passes them collects community points (up to 40), market points (up to 30) and safety points (up
 * to 30), which add up to at most 100. The steps share one ScoreBreakdown: the community step uses
 * the holders count that the gates stored, so it cannot run before them.
 */
#include "tokens/token_score_breakdown.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>

// Every step works in doubles in one fixed order, so two records with the same
// nominal score get the identical double and the ranking's tie-break holds.

namespace monitor {

namespace {

// Defaults as record values, so that a read of an absent key converts nothing.
const FieldValue ABSENT_ZERO = FieldValue::integer(0);
const FieldValue ABSENT_ONE = FieldValue::integer(1);
const FieldValue ABSENT_NULL;
// Has to stay above ABSENT_OBJECT, which is built from it: objects at namespace scope in one
// source file are initialized in the order they are defined.
const nlohmann::json EMPTY_OBJECT = nlohmann::json::object();
const FieldValue ABSENT_OBJECT(EMPTY_OBJECT);

constexpr std::int64_t MIN_HOLDERS = 10;
constexpr double MIN_LIQUIDITY = 3000.0;
constexpr double FINISHING_PROGRESS = 0.95;

// The only guarded step: holders and liquidity that cannot be read count as
// too small rather than failing the record.
ScoreGate read_size(const FieldValue& record, ScoreBreakdown& parts)
{
    try {
        // Holders are read first, so when they are unreadable liquidity is not tried and keeps its
        // initial 0.
        parts.holders = coerce_int(field_or(record, HOLDERS_KEY, ABSENT_ZERO));
    } catch (const ConversionError&) {
        return ScoreGate::holders_unreadable;
    }
    try {
        parts.liquidity = coerce_float(field_or(record, LIQUIDITY_KEY, ABSENT_ZERO));
    } catch (const ConversionError&) {
        return ScoreGate::liquidity_unreadable;
    }
    return ScoreGate::none;
}

ScoreGate first_closed_gate(const FieldValue& record, ScoreBreakdown& parts)
{
    if (!equals_one(field_or(record, EXCLUSIVE_KEY, ABSENT_NULL)))
        return ScoreGate::not_exclusive;
    // An absent progress reads as 1, which is beyond the 0.95 limit and closes the gate; the
    // member lookup below only tells that case from a real finished value.
    parts.progress = ordering_value(field_or(record, PROGRESS_KEY, ABSENT_ONE));
    if (parts.progress >= FINISHING_PROGRESS)
        return record.member(PROGRESS_KEY) ? ScoreGate::progress_finished
                                           : ScoreGate::progress_absent;
    // Both sizes are read before either is compared, so 3 holders with an unreadable liquidity
    // reports liquidity_unreadable, not too_few_holders.
    if (const ScoreGate gate = read_size(record, parts); gate != ScoreGate::none)
        return gate;
    if (parts.holders < MIN_HOLDERS)
        return ScoreGate::too_few_holders;
    // NaN is not at least 3000: the gate stays closed for it.
    if (!(parts.liquidity >= MIN_LIQUIDITY))
        return ScoreGate::too_little_liquidity;
    return ScoreGate::none;
}

double holder_points(std::int64_t holders)
{
    // Bands are tested from the top and exclude their lower limit: 1000 holders earn 30, 1001 earn
    // 35. Exactly 10 holders pass the gate yet earn 0 here.
    if (holders > 1000)
        return 35.0;
    if (holders > 500)
        return 30.0;
    if (holders > 200)
        return 25.0;
    if (holders > 50)
        return 15.0;
    if (holders > 10)
        return 5.0;
    return 0.0;
}

bool has_social_link(const FieldValue& record)
{
    const FieldValue socials = field_or(record, SOCIALS_KEY, ABSENT_OBJECT);
    // This test comes before the type check so that a false value of any type means no link; only
    // a true non-object throws.
    if (!is_truthy(socials))
        return false;
    if (!socials.is_object())
        throw ConversionError("socials is not an object: " + describe(socials));
    return is_truthy(field_or(socials, WEBSITE_KEY, ABSENT_NULL))
        || is_truthy(field_or(socials, TWITTER_KEY, ABSENT_NULL));
}

void count_community(const FieldValue& record, ScoreBreakdown& parts)
{
    parts.holder_points = holder_points(parts.holders);
    parts.has_social_link = has_social_link(record);
    parts.community_points = parts.holder_points;
    if (parts.has_social_link)
        parts.community_points += 5.0;
}

double market_cap_points(double market_cap)
{
    // A NaN cap fails every comparison and earns 0.
    if (market_cap > 500000.0)
        return 15.0;
    if (market_cap > 200000.0)
        return 12.0;
    if (market_cap > 50000.0)
        return 8.0;
    if (market_cap > 10000.0)
        return 4.0;
    return 0.0;
}

double activity_base(std::int64_t trades)
{
    if (trades > 5000)
        return 10.0;
    if (trades > 1000)
        return 7.0;
    if (trades > 200)
        return 4.0;
    return 0.0;
}

double multiplier(double ratio)
{
    // Equal to a limit is not above it: a ratio of exactly 2 gives 1.2, and exactly 1.2 gives 1.
    if (ratio > 2.0)
        return 1.5;
    if (ratio > 1.2)
        return 1.2;
    return 1.0;
}

void count_activity(const FieldValue& record, ScoreBreakdown& parts)
{
    parts.trades = coerce_int(field_or(record, COUNT_KEY, ABSENT_ZERO));
    parts.activity_base = activity_base(parts.trades);
    parts.buys = coerce_int(field_or(record, COUNT_BUY_KEY, ABSENT_ZERO));
    // An absent countSell counts as 1, while a stored 0 takes the fallback ratio below. With 3
    // buys, absent sells give a ratio of 3 and multiplier 1.5; stored 0 gives a ratio of 1 and no
    // boost.
    parts.sells = coerce_int(field_or(record, COUNT_SELL_KEY, ABSENT_ONE));
    parts.buy_sell_ratio = parts.sells > 0
        ? static_cast<double>(parts.buys) / static_cast<double>(parts.sells)
        : 1.0;
    parts.multiplier = multiplier(parts.buy_sell_ratio);
    parts.activity_points = parts.activity_base * parts.multiplier;  // base * 1 is the base
}

void count_market(const FieldValue& record, ScoreBreakdown& parts)
{
    parts.market_cap = coerce_float(field_or(record, MARKET_CAP_KEY, ABSENT_ZERO));
    parts.market_cap_points = market_cap_points(parts.market_cap);
    count_activity(record, parts);
    // With the present bands activity peaks at 10 * 1.5 = 15, exactly the cap; the cap takes
    // effect only if a band or multiplier is raised.
    parts.market_points = parts.market_cap_points + std::min(parts.activity_points, 15.0);
}

double concentration_penalty(double top10)
{
    if (top10 > 0.5)
        return 15.0;
    if (top10 > 0.3)
        return 10.0;
    if (top10 > 0.2)
        return 5.0;
    return 0.0;
}

double insider_sniper_penalty(double insider, double sniper)
{
    // The worse of the two shares sets one penalty and they are not summed: insiders at 0.02 with
    // snipers at 0.07 cost 10, and both above 0.1 still cost 15.
    if (insider > 0.1 || sniper > 0.1)
        return 15.0;
    if (insider > 0.05 || sniper > 0.05)
        return 10.0;
    return 0.0;
}

void count_safety(const FieldValue& record, ScoreBreakdown& parts)
{
    parts.top10_share = coerce_float(field_or(record, TOP10_SHARE_KEY, ABSENT_ZERO));
    parts.concentration_penalty = concentration_penalty(parts.top10_share);
    // Both shares are read before either is compared.
    parts.insider_share = coerce_float(field_or(record, INSIDER_SHARE_KEY, ABSENT_ZERO));
    parts.sniper_share = coerce_float(field_or(record, SNIPER_SHARE_KEY, ABSENT_ZERO));
    parts.insider_sniper_penalty = insider_sniper_penalty(parts.insider_share, parts.sniper_share);
    // The two largest penalties use up the 30 points exactly, so this ranges from 0 to 30.
    parts.safety_points = (30.0 - parts.concentration_penalty) - parts.insider_sniper_penalty;
}

}  // namespace

ScoreBreakdown compute_score_breakdown(const FieldValue& record)
{
    ScoreBreakdown parts;
    // The gates write what they read into the same parts, so a stopped record still shows the
    // values that were reached.
    parts.gate = first_closed_gate(record, parts);
    if (parts.gate != ScoreGate::none)
        return parts;
    count_community(record, parts);
    count_market(record, parts);
    count_safety(record, parts);
    // For example, 600 holders and a link give 35; a cap of 60,000 gives 8, and 1500 trades at a
    // ratio of 1.5 give 7 * 1.2 = 8.4. A top-10 share of 0.25 and insiders at 0.06 leave 30 - 5 -
    // 10 = 15, for a total of 66.4.
    parts.total
        = (parts.community_points + parts.market_points) + std::max(0.0, parts.safety_points);
    return parts;
}

}  // namespace monitor
