#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "live_token.h"
#include "random_source.h"

namespace market {

// Launches new tokens with a full record of the service's keys: amounts and
// prices as texts, shares as fractions, flags as 0 or 1. About one in five is
// exclusive; exclusive tokens start with the holders, liquidity and clean
// holder shares that make them score well.
//
// The risk a trader looks for comes at its own rates: creators who sell out,
// bundles, wash-trading tags, taxes, a few creators who launch again and
// again, and copies of a popular (exclusive) name within minutes of it, the
// name in another letter case or spacing.
class TokenFactory {
public:
    static constexpr double EXCLUSIVE_SHARE = 0.2;
    static constexpr double COPYCAT_SHARE = 0.06;
    static constexpr std::int64_t COPYCAT_WINDOW_MS = 10 * 60'000;
    static constexpr double SERIAL_CREATOR_SHARE = 0.15;
    static constexpr std::size_t SERIAL_CREATORS = 40;
    static constexpr double DEV_SOLD_OUT_SHARE = 0.08;
    static constexpr double BUNDLED_SHARE = 0.25;

    LiveToken launch(RandomSource& random, std::int64_t now_ms);

    // The record's keys that trading moves (amounts, counts, shares, progress),
    // as the token's state has them now.
    static nlohmann::json market_fields(const LiveToken& token);

private:
    struct Name {
        std::string name;
        std::string symbol;
        std::int64_t launched_ms;
    };
    // A copy of a recent popular name, or a new name.
    Name name_for(RandomSource& random, std::int64_t now_ms);
    std::string creator_for(RandomSource& random);

    std::deque<Name> popular_;  // exclusive launches within COPYCAT_WINDOW_MS
    std::vector<std::string> serial_creators_;
};

std::string random_address(RandomSource& random);

}  // namespace market
