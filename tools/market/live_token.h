#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace market {

inline constexpr double TOKEN_SUPPLY = 1e9;

// One token of the simulated market: the record as the service last sent it
// and the hidden state its trading follows.
struct LiveToken {
    nlohmann::json record;

    double price = 0.0;  // in USD
    double launch_price = 0.0;
    double liquidity_ratio = 0.4;  // liquidity as a share of the market cap
    double volume = 0.0;
    double progress = 0.0;
    double progress_per_buy = 0.005;
    std::int64_t holders = 0;
    std::int64_t buys = 0;
    std::int64_t sells = 0;
    double top10_share = 0.3;
    double sniper_share = 0.05;
    double insider_share = 0.05;

    double momentum = 0.0;  // -1 (selling off) to 1 (rallying)
    std::int64_t created_ms = 0;
    double half_life_ms = 300000.0;  // of its trading activity
    bool finished = false;  // completed its curve (progress 1); it trades no more
    std::int64_t finished_ms = 0;
    // Traded while nobody listened: `record` lags the state until it is read.
    bool record_stale = false;

    const std::string& address() const
    {
        return record.at("contractAddress").get_ref<const std::string&>();
    }
    // 1 at launch, halving every half life: how often it still trades.
    double vitality(std::int64_t now_ms) const;
};

}  // namespace market
