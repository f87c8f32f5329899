/*
 * Computes a token's trading activity from its age: with a half-life of 300000 ms, it is 0.25
 * after 600000 ms.
 */
#include "live_token.h"

#include <cmath>

namespace market {

double LiveToken::vitality(std::int64_t now_ms) const
{
    const double age = double(now_ms - created_ms);
    return std::exp(-0.6931471805599453 * age / half_life_ms);
}

}  // namespace market
