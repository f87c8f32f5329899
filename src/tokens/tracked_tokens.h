#pragma once

// Which tokens have a history: the ones a trader has seen ranked or opened.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/token_history.h"
#include "tokens/token_record.h"

namespace monitor {

class TokenStore;

// Tracks the token of every shown row that the pool holds; a row whose token
// left the pool (a pin, say) starts nothing, as nothing would follow it.
void track_shown_tokens(TokenStore& store, const std::vector<TokenRecord>& shown, double now);

// The series of the pool's token at `address`, tracked from now on if it was
// not; nullptr when the pool does not hold the address.
std::shared_ptr<TokenSeries> track_pooled_token(
    TokenStore& store, std::string_view address, double now);

// A watch on the pool's token at `address`, tracked from now on if it was
// not: what a detail window is handed. Empty when the pool does not hold it.
HistoryWatch watch_pooled_token(TokenStore& store, std::string_view address, double now);

// Adds the pool's token at `address` to the watchlist with a history from
// now on; false when the pool does not hold it, it is watched already or the
// list is full.
bool watch_token(TokenStore& store, const std::string& address, double now);

// Watches each expected token (restored from the kept settings) that the
// pool now holds; the others stay expected.
void watch_arrived_tokens(TokenStore& store, double now);

}  // namespace monitor
