#pragma once

// A trader's rule against rugs: optional conditions on a token, each off
// until set. Values are read as the ranking reads them (same keys, defaults
// and conversions); a value that cannot be read fails its condition.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <string_view>

#include "record/field_value.h"
#include "tokens/pool_name_index.h"

namespace monitor {

struct MarketCapRange {
    double low = 0.0;
    double high = 0.0;
    bool operator==(const MarketCapRange&) const = default;
};

// Shares are fractions, as the stream sends them (0.3 stands for 30 %).
struct TokenRule {
    std::optional<double> min_score;  // `score`, at least
    std::optional<double> min_liquidity;  // `liquidity`, at least
    std::optional<std::int64_t> min_holders;  // `holders`, at least
    std::optional<MarketCapRange> market_cap;  // `marketCap`, from low to high, both included
    std::optional<double> max_top10_share;  // `holdersTop10Percent`, at most
    std::optional<double> max_insider_share;  // `holdersInsiderPercent`, at most
    std::optional<double> max_sniper_share;  // `holdersSniperPercent`, at most
    bool requires_social_link = false;  // `socials` names a website or a twitter account

    // Conditions on the risk marks. A share outside 0 to 1 passes none.
    bool excludes_dev_sold_out = false;  // `devPosition` is not 2
    std::optional<double> max_dev_share;  // `holdersDevPercent`, at most
    std::optional<double> max_bundler_share;  // `bundlerHoldingPercent`, at most
    std::optional<double> max_new_wallet_share;  // `newWalletHoldingPercent`, at most
    std::optional<double> min_kol_share;  // `kolHoldingPercent`, at least
    std::optional<std::int64_t> min_dev_fills;  // `devMigrateCount`, at least
    bool excludes_wash_trading = false;  // neither wash-trading tag is set
    std::optional<double> max_tax;  // `taxRate` (0 while `launchTaxEnable` is off), at most
    bool excludes_copycats = false;  // the first of its name in the pool
    std::optional<std::int64_t> max_same_creator;  // at most the n-th of its creator in the pool

    // Whether a condition reads the pool's counts, which change as other
    // tokens come and leave.
    bool reads_pool_counts() const { return excludes_copycats || max_same_creator.has_value(); }

    // No condition set: every token passes.
    bool is_empty() const;
    bool operator==(const TokenRule&) const = default;
};

// Whether `record` meets every condition that `rule` sets, `counts` being
// where the pool holds it (unknown counts fail the conditions on them).
// Never throws.
bool passes_rule(const TokenRule& rule, const FieldValue& record, const PoolCounts& counts = {});

// Whether a condition on the marks reads `key`, beside the keys the score
// reads: a write that changes it judges the candidate again.
bool mark_conditions_read(std::string_view key);

// Calls `on_pass(address, record)` for each candidate of an [address,
// record] range that passes `rule`, in the range's order; returns how many
// passed.
template <typename Candidates, typename OnPass>
std::size_t for_each_passing(const Candidates& candidates, const TokenRule& rule, OnPass on_pass)
{
    std::size_t passing = 0;
    for (const auto& [address, record] : candidates) {
        if (record && passes_rule(rule, *record)) {
            ++passing;
            on_pass(address, record);
        }
    }
    return passing;
}

// Top-10 at most 30 %, insiders and snipers at most 10 % each, liquidity at
// least 10K and a social link.
TokenRule strict_anti_rug_rule();
// The same, and no creator who sold out, bundles at most 20 %, no wash
// trading, a tax of at most 5 %.
TokenRule strict_anti_rug_dev_rule();

}  // namespace monitor
