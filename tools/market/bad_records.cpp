/*
 * Builds one faulty batch element of a requested kind: either a value that is no object, or a
 * freshly launched token's record, set to fixed gate values and then spoiled in a single field.
 */
#include "bad_records.h"

#include "token_factory.h"

namespace market {

namespace {

// A record that would score: exclusive, mid-curve, past the size gate.
nlohmann::json scoring_record(RandomSource& random, std::int64_t now_ms)
{
    LiveToken token = TokenFactory().launch(random, now_ms);
    nlohmann::json& record = token.record;
    record["exclusive"] = 1;
    record["progress"] = 0.4;
    record["holders"] = 500;
    record["liquidity"] = "20000";
    return record;
}

}  // namespace

nlohmann::json make_bad_record(BadRecord kind, RandomSource& random, std::int64_t now_ms)
{
    // The kinds that are no object return before a token is launched, so they draw little or
    // nothing from the random source.
    if (kind == BadRecord::NullElement)
        return nullptr;
    if (kind == BadRecord::TextElement)
        return random_address(random);
    if (kind == BadRecord::NumberElement)
        return 42;
    nlohmann::json record = scoring_record(random, now_ms);
    switch (kind) {
    case BadRecord::NullMarketCap:
        record["marketCap"] = nullptr;
        break;
    case BadRecord::TextTradeCount:
        record["count"] = "lots";
        break;
    case BadRecord::TextProgress:
        record["progress"] = "0.4";
        break;
    case BadRecord::NullTop10Share:
        record["holdersTop10Percent"] = nullptr;
        break;
    case BadRecord::TextSocials:
        // A plain text stands where the score expects an object of links.
        record["socials"] = "https://x.com/" + record["symbol"].get<std::string>();
        break;
    // The three element kinds have already returned above.
    default:
        break;
    }
    return record;
}

}  // namespace market
