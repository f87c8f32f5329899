#include "token_trading.h"

#include "token_factory.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace market {

namespace {

void trade_round(LiveToken& token, RandomSource& random, double vitality)
{
    // The leading 1 guarantees a trade, so the division for balance below is never by zero. A
    // vitality of 0.5 gives 1 + 4 = 5 trades on average.
    const int trades = 1 + random.poisson(1.0 + 6.0 * vitality);
    const double buy_share = std::clamp(0.5 + 0.35 * token.momentum, 0.1, 0.9);
    int buys = 0;
    for (int i = 0; i < trades; ++i)
        buys += random.chance(buy_share) ? 1 : 0;
    const int sells = trades - buys;

    token.buys += buys;
    token.sells += sells;
    token.volume += double(trades) * random.uniform(20.0, 600.0);
    const double balance = double(buys - sells) / double(trades);
    // The exponential keeps the price above zero. With 6 buys and 2 sells the balance is 0.5,
    // which alone lifts the price by about 2.5%.
    token.price *= std::exp(0.04 * random.normal() + 0.05 * balance);
    token.liquidity_ratio = std::clamp(token.liquidity_ratio + 0.01 * random.normal(), 0.1, 0.8);
    // Holders mostly grow: a buyer is often new, a seller rarely sells out.
    token.holders = std::max<std::int64_t>(
        0, token.holders + random.between(0, buys) - random.between(0, sells / 3));
    // 6 buys and 2 sells at 0.002 a buy add 0.002 * (6 - 1) = 0.01. Heavy selling moves the curve
    // back, but not below 0.
    token.progress
        = std::clamp(token.progress + token.progress_per_buy * (buys - 0.5 * sells), 0.0, 1.0);
    // Momentum wanders, and fades as the token ages.
    token.momentum = std::clamp(
        token.momentum * 0.97 + 0.15 * random.normal() - 0.02 * (1.0 - vitality), -1.0, 1.0);
    if (random.chance(0.3))
        token.top10_share = std::clamp(token.top10_share * random.uniform(0.97, 1.02), 0.05, 0.95);
    if (sells > 0 && random.chance(0.3)) {
        token.sniper_share *= random.uniform(0.9, 1.0);
        token.insider_share *= random.uniform(0.9, 1.0);
    }
}

// The keys of `after` whose values differ in `record`, with the address.
nlohmann::json changed_keys(const nlohmann::json& record, const nlohmann::json& after)
{
    // The address is there even when no key changed, so an update always names its token.
    nlohmann::json update = { { "contractAddress", record.at("contractAddress") } };
    for (const auto& [key, value] : after.items()) {
        const auto old = record.find(key);
        if (old == record.end() || *old != value)
            update[key] = value;
    }
    return update;
}

void trade_round_at(LiveToken& token, RandomSource& random, std::int64_t now_ms)
{
    trade_round(token, random, token.vitality(now_ms));
    if (token.progress >= 1.0) {
        token.finished = true;
        token.finished_ms = now_ms;
    }
}

// What the record says of the token's state.
nlohmann::json fields_of(const LiveToken& token)
{
    nlohmann::json fields = TokenFactory::market_fields(token);
    // The reported progress is fixed at 1 here, so sells in a later round cannot lower it.
    if (token.finished) {
        fields["progress"] = 1.0;
        fields["migrateStatus"] = 1;
        fields["migrateTime"] = token.finished_ms;
    }
    return fields;
}

}  // namespace

nlohmann::json trade(LiveToken& token, RandomSource& random, std::int64_t now_ms, bool full_record)
{
    bring_record_up_to_date(token);
    trade_round_at(token, random, now_ms);
    nlohmann::json after = fields_of(token);
    nlohmann::json update = changed_keys(token.record, after);
    token.record.update(std::move(after));
    return full_record ? token.record : update;
}

void trade_quietly(LiveToken& token, RandomSource& random, std::int64_t now_ms)
{
    trade_round_at(token, random, now_ms);
    token.record_stale = true;
}

void bring_record_up_to_date(LiveToken& token)
{
    // One write covers any number of quiet rounds, because the fields come from the current state
    // and not from single rounds.
    if (token.record_stale) {
        token.record.update(fields_of(token));
        token.record_stale = false;
    }
}

}  // namespace market
