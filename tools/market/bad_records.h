#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "random_source.h"

namespace market {

// Records a careless service might send: batch elements that are no object,
// and exclusive, otherwise scoring records with one null or mistyped field
// that the potential score must read. The monitor reports each of them once
// and ranks none of them.
enum class BadRecord {
    NullElement,
    TextElement,
    NumberElement,
    NullMarketCap,
    TextTradeCount,
    TextProgress,
    NullTop10Share,
    TextSocials,
};

inline constexpr int BAD_RECORD_KINDS = 8;

nlohmann::json make_bad_record(BadRecord kind, RandomSource& random, std::int64_t now_ms);

}  // namespace market
