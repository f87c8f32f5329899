#pragma once

#include "tokens/display_annotations.h"
#include "tokens/record_key_names.h"

// The keys read or written for every token the store takes in: the store's
// steps, the finished-token index and the score. Numbered once at start-up,
// so those reads skip looking up the name.

namespace monitor {

inline const RecordKey CONTRACT_ADDRESS_KEY { "contractAddress" };
inline const RecordKey PRICE_KEY { "price" };
inline const RecordKey COUNT_KEY { "count" };
inline const RecordKey COUNT_BUY_KEY { "countBuy" };
inline const RecordKey COUNT_SELL_KEY { "countSell" };
inline const RecordKey PROGRESS_KEY { "progress" };
inline const RecordKey EXCLUSIVE_KEY { "exclusive" };
inline const RecordKey HOLDERS_KEY { "holders" };
inline const RecordKey LIQUIDITY_KEY { "liquidity" };
inline const RecordKey MARKET_CAP_KEY { "marketCap" };
inline const RecordKey SOCIALS_KEY { "socials" };
inline const RecordKey WEBSITE_KEY { "website" };
inline const RecordKey TWITTER_KEY { "twitter" };
inline const RecordKey TOP10_SHARE_KEY { "holdersTop10Percent" };
inline const RecordKey INSIDER_SHARE_KEY { "holdersInsiderPercent" };
inline const RecordKey SNIPER_SHARE_KEY { "holdersSniperPercent" };

inline const RecordKey LAST_UPDATED_KEY { LAST_UPDATED };
inline const RecordKey PRICE_CHANGE_STATE_KEY { PRICE_CHANGE_STATE };
inline const RecordKey BUY_CHANGE_KEY { BUY_CHANGE };
inline const RecordKey SCORE_KEY { SCORE };

}  // namespace monitor
