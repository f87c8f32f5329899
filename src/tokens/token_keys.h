#pragma once

// Every key of a token record, spelled once: the names the service sends
// and the annotations the monitor adds among them. The store, the score,
// the rows, the views and the tooltip all read and write through these.

#include <array>
#include <string_view>

#include "record/key_table.h"

namespace monitor {

// Keys of the service's records that the monitor reads.
inline constexpr std::string_view CONTRACT_ADDRESS_KEY = "contractAddress";
inline constexpr std::string_view NAME_KEY = "name";
inline constexpr std::string_view SYMBOL_KEY = "symbol";
inline constexpr std::string_view CREATE_TIME_KEY = "createTime";
inline constexpr std::string_view PRICE_KEY = "price";
inline constexpr std::string_view COUNT_KEY = "count";
inline constexpr std::string_view COUNT_BUY_KEY = "countBuy";
inline constexpr std::string_view COUNT_SELL_KEY = "countSell";
inline constexpr std::string_view PROGRESS_KEY = "progress";
inline constexpr std::string_view EXCLUSIVE_KEY = "exclusive";
inline constexpr std::string_view HOLDERS_KEY = "holders";
inline constexpr std::string_view LIQUIDITY_KEY = "liquidity";
inline constexpr std::string_view MARKET_CAP_KEY = "marketCap";
inline constexpr std::string_view SOCIALS_KEY = "socials";
inline constexpr std::string_view WEBSITE_KEY = "website";
inline constexpr std::string_view TWITTER_KEY = "twitter";
inline constexpr std::string_view TOP10_SHARE_KEY = "holdersTop10Percent";
inline constexpr std::string_view INSIDER_SHARE_KEY = "holdersInsiderPercent";
inline constexpr std::string_view SNIPER_SHARE_KEY = "holdersSniperPercent";

// The annotations: written by the store on arrival and update, consumed or
// written by working out the ranking's rows.
inline constexpr std::string_view LAST_UPDATED_KEY = "last_updated";
inline constexpr std::string_view PRICE_CHANGE_STATE_KEY = "price_change_state";
inline constexpr std::string_view BUY_CHANGE_KEY = "buy_change";
inline constexpr std::string_view SCORE_KEY = "score";
inline constexpr std::string_view FLASH_UNTIL_KEY = "flash_until";

// The values of price_change_state.
inline constexpr std::string_view PRICE_UNCHANGED = "unchanged";
inline constexpr std::string_view PRICE_UP = "up";
inline constexpr std::string_view PRICE_DOWN = "down";

// Every name a token record is known to carry: the keys above and the
// service's other keys, which the monitor keeps without reading. A record
// stores a number for each of these; any other name costs its bytes.
inline constexpr std::array TOKEN_KEY_NAMES {
    CONTRACT_ADDRESS_KEY,
    NAME_KEY,
    SYMBOL_KEY,
    CREATE_TIME_KEY,
    PRICE_KEY,
    COUNT_KEY,
    COUNT_BUY_KEY,
    COUNT_SELL_KEY,
    PROGRESS_KEY,
    EXCLUSIVE_KEY,
    HOLDERS_KEY,
    LIQUIDITY_KEY,
    MARKET_CAP_KEY,
    SOCIALS_KEY,
    WEBSITE_KEY,
    TWITTER_KEY,
    TOP10_SHARE_KEY,
    INSIDER_SHARE_KEY,
    SNIPER_SHARE_KEY,
    LAST_UPDATED_KEY,
    PRICE_CHANGE_STATE_KEY,
    BUY_CHANGE_KEY,
    SCORE_KEY,
    FLASH_UNTIL_KEY,
    std::string_view("chainId"),
    std::string_view("decimals"),
    std::string_view("icon"),
    std::string_view("priceChange"),
    std::string_view("volume"),
    std::string_view("protocol"),
    std::string_view("holdersDevPercent"),
    std::string_view("bnHoldingPercent"),
    std::string_view("kolHoldingPercent"),
    std::string_view("proHoldingPercent"),
    std::string_view("newWalletHoldingPercent"),
    std::string_view("bundlerHoldingPercent"),
    std::string_view("devAddress"),
    std::string_view("devSellPercent"),
    std::string_view("devMigrateCount"),
    std::string_view("devPosition"),
    std::string_view("migrateStatus"),
    std::string_view("migrateTime"),
    std::string_view("tagDevWashTrading"),
    std::string_view("tagInsiderWashTrading"),
    std::string_view("tagDevBurnedToken"),
    std::string_view("tagCmcBoost"),
    std::string_view("paidOnDexScreener"),
    std::string_view("launchTaxEnable"),
    std::string_view("taxRate"),
    std::string_view("telegram"),
    std::string_view("narrativeText"),
    std::string_view("en"),
    std::string_view("cn"),
};

// The table of TOKEN_KEY_NAMES that every token record uses, made once.
const KeyTable& token_key_table();

}  // namespace monitor
