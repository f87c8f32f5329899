#pragma once

// Token records shaped like the service's: about fifty keys with the
// service's names, amounts and prices as texts, shares as fractions,
// addresses in mixed-case checksum form, about 1.5 KB of JSON each.

#include <cstdio>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace monitor::bench {

inline std::string hex_address(std::size_t index, std::mt19937_64& random)
{
    static const char digits[] = "0123456789abcdefABCDEF";
    std::uniform_int_distribution<int> digit(0, 21);
    std::string address = "0x";
    char head[17];
    std::snprintf(head, sizeof head, "%016zx", index * 2654435761u + 17);
    address += head;
    while (address.size() < 42)
        address += digits[digit(random)];
    return address;
}

inline std::string amount_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", value);
    return text;
}

inline std::string price_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.12f", value);
    return text;
}

class RealisticTokens {
public:
    explicit RealisticTokens(unsigned seed)
        : random_(seed)
    {
    }

    std::string address(std::size_t index)
    {
        std::mt19937_64 local(index);
        return hex_address(index, local);
    }

    nlohmann::json token(std::size_t index)
    {
        const int count = int_in(0, 8000);
        const int buys = count / 2 + int_in(0, 200);
        const std::string symbol = "MEME" + std::to_string(index % 100000);
        return {
            { "chainId", "56" },
            { "contractAddress", address(index) },
            { "symbol", symbol },
            { "name", "Meme Token " + std::to_string(index) },
            { "decimals", 18 },
            { "icon",
                "/images/web3-data/public/token/logos/" + address(index).substr(2, 24) + ".png" },
            { "price", price_text(0.00001 * (1.0 + fraction())) },
            { "priceChange", amount_text(fraction() * 200.0 - 50.0) },
            { "marketCap", amount_text(5000.0 + 600000.0 * fraction()) },
            { "liquidity", amount_text(1000.0 + 20000.0 * fraction()) },
            { "volume", amount_text(100000.0 * fraction()) },
            { "holders", int_in(0, 3000) },
            { "progress", fraction() },
            { "protocol", 2001 },
            { "exclusive", index % 3 == 0 ? 1 : 0 },
            { "count", count },
            { "countBuy", buys },
            { "countSell", count - buys / 2 },
            { "holdersTop10Percent", 0.6 * fraction() },
            { "holdersDevPercent", 0.05 * fraction() },
            { "holdersSniperPercent", 0.15 * fraction() },
            { "holdersInsiderPercent", 0.15 * fraction() },
            { "bnHoldingPercent", 0.1 * fraction() },
            { "kolHoldingPercent", 0.05 * fraction() },
            { "proHoldingPercent", 0.05 * fraction() },
            { "newWalletHoldingPercent", 0.2 * fraction() },
            { "bundlerHoldingPercent", 0.1 * fraction() },
            { "devAddress", address(index + 5'000'000) },
            { "devSellPercent", fraction() },
            { "devMigrateCount", int_in(0, 5) },
            { "devPosition", int_in(0, 3) },
            { "migrateStatus", 0 },
            { "migrateTime", 0 },
            { "createTime", 1'765'000'000'000LL + static_cast<long long>(index) * 1000 },
            { "tagDevWashTrading", int_in(0, 1) },
            { "tagInsiderWashTrading", int_in(0, 1) },
            { "tagDevBurnedToken", int_in(0, 1) },
            { "tagCmcBoost", 0 },
            { "paidOnDexScreener", int_in(0, 1) == 1 },
            { "launchTaxEnable", false },
            { "taxRate", "0" },
            { "socials",
                { { "website", index % 4 == 0 ? "https://" + symbol + ".fun" : "" },
                    { "twitter", index % 5 == 0 ? "https://x.com/" + symbol : "" },
                    { "telegram", index % 7 == 0 ? "https://t.me/" + symbol : "" } } },
            { "narrativeText",
                { { "en",
                      "The community token of " + symbol
                          + ", launched fair with no presale; liquidity is burned and the "
                            "developer holds nothing." },
                    { "cn", "社区代币 " + symbol + "，公平发射，无预售，流动性已销毁。" } } },
        };
    }

    // What the update stream sends for a known token: the keys that moved.
    nlohmann::json update(std::size_t index)
    {
        const int count = 1000 + int_in(0, 40) * 100;
        const int buys = count / 2 + int_in(0, 200);
        return {
            { "contractAddress", address(index) },
            { "price", price_text(0.00001 * (1.0 + fraction())) },
            { "priceChange", amount_text(fraction() * 200.0 - 50.0) },
            { "marketCap", amount_text(5000.0 + 600000.0 * fraction()) },
            { "liquidity", amount_text(1000.0 + 20000.0 * fraction()) },
            { "volume", amount_text(100000.0 * fraction()) },
            { "holders", 100 + int_in(0, 40) * 20 },
            { "progress", 0.9 * fraction() },
            { "count", count },
            { "countBuy", buys },
            { "countSell", count - buys / 2 },
            { "holdersTop10Percent", 0.6 * fraction() },
            { "holdersSniperPercent", 0.15 * fraction() },
            { "holdersInsiderPercent", 0.15 * fraction() },
            { "devSellPercent", fraction() },
        };
    }

private:
    double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    int int_in(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937_64 random_;
};

}  // namespace monitor::bench
