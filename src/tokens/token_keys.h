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

// Keys of the risk marks (src/tokens/token_marks.cpp) and the rule's conditions on them.
inline constexpr std::string_view PROTOCOL_KEY = "protocol";
inline constexpr std::string_view DEV_SHARE_KEY = "holdersDevPercent";
inline constexpr std::string_view BN_SHARE_KEY = "bnHoldingPercent";
inline constexpr std::string_view KOL_SHARE_KEY = "kolHoldingPercent";
inline constexpr std::string_view PRO_SHARE_KEY = "proHoldingPercent";
inline constexpr std::string_view NEW_WALLET_SHARE_KEY = "newWalletHoldingPercent";
inline constexpr std::string_view BUNDLER_SHARE_KEY = "bundlerHoldingPercent";
inline constexpr std::string_view DEV_ADDRESS_KEY = "devAddress";
inline constexpr std::string_view DEV_SELL_SHARE_KEY = "devSellPercent";
inline constexpr std::string_view DEV_FILLS_KEY = "devMigrateCount";
inline constexpr std::string_view DEV_POSITION_KEY = "devPosition";
inline constexpr std::string_view DEV_WASH_TRADING_KEY = "tagDevWashTrading";
inline constexpr std::string_view INSIDER_WASH_TRADING_KEY = "tagInsiderWashTrading";
inline constexpr std::string_view DEV_BURNED_KEY = "tagDevBurnedToken";
inline constexpr std::string_view CMC_BOOST_KEY = "tagCmcBoost";
inline constexpr std::string_view PAID_ON_DEX_SCREENER_KEY = "paidOnDexScreener";
inline constexpr std::string_view LAUNCH_TAX_KEY = "launchTaxEnable";
inline constexpr std::string_view TAX_RATE_KEY = "taxRate";
inline constexpr std::string_view TELEGRAM_KEY = "telegram";
inline constexpr std::string_view NARRATIVE_KEY = "narrativeText";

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
    PROTOCOL_KEY,
    DEV_SHARE_KEY,
    BN_SHARE_KEY,
    KOL_SHARE_KEY,
    PRO_SHARE_KEY,
    NEW_WALLET_SHARE_KEY,
    BUNDLER_SHARE_KEY,
    DEV_ADDRESS_KEY,
    DEV_SELL_SHARE_KEY,
    DEV_FILLS_KEY,
    DEV_POSITION_KEY,
    std::string_view("migrateStatus"),
    std::string_view("migrateTime"),
    DEV_WASH_TRADING_KEY,
    INSIDER_WASH_TRADING_KEY,
    DEV_BURNED_KEY,
    CMC_BOOST_KEY,
    PAID_ON_DEX_SCREENER_KEY,
    LAUNCH_TAX_KEY,
    TAX_RATE_KEY,
    TELEGRAM_KEY,
    NARRATIVE_KEY,
    std::string_view("en"),
    std::string_view("cn"),
};

// The table of TOKEN_KEY_NAMES that every token record uses, made once.
const KeyTable& token_key_table();

}  // namespace monitor
