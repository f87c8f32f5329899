#include "tokens/token_score.h"

#include "tokens/token_values.h"

#include <algorithm>
#include <cstdint>

// Every step works in doubles in one fixed order, so two records with the same
// nominal score get the identical double and the ranking's tie-break holds.

namespace monitor {

namespace {

const nlohmann::json ABSENT_ZERO = 0;
const nlohmann::json ABSENT_ONE = 1;
const nlohmann::json ABSENT_NULL = nullptr;
const nlohmann::json ABSENT_OBJECT = nlohmann::json::object();

constexpr std::int64_t MIN_HOLDERS = 10;
constexpr double MIN_LIQUIDITY = 3000.0;
constexpr double FINISHING_PROGRESS = 0.95;

struct SizeFigures {
    std::int64_t holders = 0;
    double liquidity = 0.0;
};

// The only guarded step: holders and liquidity that cannot be read count as
// too small rather than failing the record.
bool read_size(const nlohmann::json& record, SizeFigures& size)
{
    try {
        size.holders = coerce_int(field_or(record, "holders", ABSENT_ZERO));
        size.liquidity = coerce_float(field_or(record, "liquidity", ABSENT_ZERO));
    } catch (const ConversionError&) {
        return false;
    }
    return true;
}

bool passes_gates(const nlohmann::json& record, SizeFigures& size)
{
    if (!equals_one(field_or(record, "exclusive", ABSENT_NULL)))
        return false;
    if (ordering_value(field_or(record, "progress", ABSENT_ONE)) >= FINISHING_PROGRESS)
        return false;
    if (!read_size(record, size))
        return false;
    return size.holders >= MIN_HOLDERS && size.liquidity >= MIN_LIQUIDITY;
}

double holder_points(std::int64_t holders)
{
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

bool has_social_link(const nlohmann::json& record)
{
    const nlohmann::json& socials = field_or(record, "socials", ABSENT_OBJECT);
    if (!is_truthy(socials))
        return false;
    if (!socials.is_object())
        throw ConversionError("socials is not an object: " + text_form(socials));
    return is_truthy(field_or(socials, "website", ABSENT_NULL))
        || is_truthy(field_or(socials, "twitter", ABSENT_NULL));
}

double community_points(const nlohmann::json& record, std::int64_t holders)
{
    double points = holder_points(holders);
    if (has_social_link(record))
        points += 5.0;
    return points;
}

double market_cap_points(const nlohmann::json& record)
{
    const double market_cap = coerce_float(field_or(record, "marketCap", ABSENT_ZERO));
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

double activity_points(const nlohmann::json& record)
{
    const double base = activity_base(coerce_int(field_or(record, "count", ABSENT_ZERO)));
    const std::int64_t buys = coerce_int(field_or(record, "countBuy", ABSENT_ZERO));
    const std::int64_t sells = coerce_int(field_or(record, "countSell", ABSENT_ONE));
    const double ratio = sells > 0 ? static_cast<double>(buys) / static_cast<double>(sells) : 1.0;
    if (ratio > 2.0)
        return base * 1.5;
    if (ratio > 1.2)
        return base * 1.2;
    return base;
}

double market_points(const nlohmann::json& record)
{
    const double cap_points = market_cap_points(record);
    return cap_points + std::min(activity_points(record), 15.0);
}

double safety_points(const nlohmann::json& record)
{
    double points = 30.0;
    const double top10 = coerce_float(field_or(record, "holdersTop10Percent", ABSENT_ZERO));
    if (top10 > 0.5)
        points -= 15.0;
    else if (top10 > 0.3)
        points -= 10.0;
    else if (top10 > 0.2)
        points -= 5.0;

    const double insider = coerce_float(field_or(record, "holdersInsiderPercent", ABSENT_ZERO));
    const double sniper = coerce_float(field_or(record, "holdersSniperPercent", ABSENT_ZERO));
    if (insider > 0.1 || sniper > 0.1)
        points -= 15.0;
    else if (insider > 0.05 || sniper > 0.05)
        points -= 10.0;
    return points;
}

}  // namespace

double compute_token_score_100(const nlohmann::json& record)
{
    SizeFigures size;
    if (!passes_gates(record, size))
        return 0.0;
    const double community = community_points(record, size.holders);
    const double market = market_points(record);
    const double safety = safety_points(record);
    return (community + market) + std::max(0.0, safety);
}

}  // namespace monitor
