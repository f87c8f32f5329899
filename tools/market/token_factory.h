#pragma once

#include <cstdint>

#include "live_token.h"
#include "random_source.h"

namespace market {

// Launches new tokens with a full record of the service's keys: amounts and
// prices as texts, shares as fractions, flags as 0 or 1. About one in five is
// exclusive; exclusive tokens start with the holders, liquidity and clean
// holder shares that make them score well.
class TokenFactory {
public:
    static constexpr double EXCLUSIVE_SHARE = 0.2;

    LiveToken launch(RandomSource& random, std::int64_t now_ms) const;

    // The record's keys that trading moves (amounts, counts, shares, progress),
    // as the token's state has them now.
    static nlohmann::json market_fields(const LiveToken& token);
};

std::string random_address(RandomSource& random);

}  // namespace market
