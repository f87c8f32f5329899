#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "live_token.h"
#include "random_source.h"

namespace market {

// One round of trades on a token: buys and sells accumulate, the price moves
// either way with the balance of trades and its own momentum, holders grow,
// and buying pushes the curve's progress until the token finishes (progress 1,
// migrated). Returns the update as the service sends it: the contract address
// and the keys that changed, or with `full_record` the whole record.
nlohmann::json trade(
    LiveToken& token, RandomSource& random, std::int64_t now_ms, bool full_record = false);
// The same round with nobody listening: no update is written, and the record
// catches up only when it is read. Draws what `trade` draws.
void trade_quietly(LiveToken& token, RandomSource& random, std::int64_t now_ms);
// Writes the state of quiet rounds into the record.
void bring_record_up_to_date(LiveToken& token);

}  // namespace market
