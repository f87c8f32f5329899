#pragma once

// Risk marks: what a token's record and the pool say that a trader looks
// at first (the creator sold out, bundles, wash trading, a tax, a copied
// name...). Worked out from the record as it is stored and the pool's
// counts, riskiest first; a value absent, null or unreadable gives no mark.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/field_value.h"
#include "tokens/pool_name_index.h"

namespace monitor {

// In the order the marks are shown: riskiest first.
enum class MarkKind {
    dev_sold_out,  // 开发者已清仓
    wash_trading,  // 刷量
    same_name,  // 同名第 {n} 个
    dev_sold,  // 开发者卖出 {p}%
    bundler,  // 捆绑 {p}%
    tax,  // 税 {p}%
    dev_share,  // 开发者持仓 {p}%
    same_creator,  // 同一开发者第 {n} 个
    new_wallet,  // 新钱包 {p}%
    dev_burned,  // 开发者已销毁
    paid_promotion,  // 付费推广
    kol,  // KOL {p}%
    dev_fills,  // 开发者曾打满 {n}
    platform,  // 平台 {code}
};

struct TokenMark {
    MarkKind kind;
    std::string text;
    bool operator==(const TokenMark&) const = default;
};

// The token's marks, riskiest first. A share is a fraction (0.25 is 25 %);
// one outside 0 to 1 is shown as received, its percentage unbounded.
std::vector<TokenMark> token_marks(const FieldValue& record, const PoolCounts& counts);

// The first `most` marks joined by a space, for a cell or an alert's line.
std::string marks_short_text(const std::vector<TokenMark>& marks, std::size_t most);
// Every mark, one a line.
std::string marks_tool_tip(const std::vector<TokenMark>& marks);

// How a share reads for a mark or a condition: a number, NaN and infinity
// not (no share is either). None when absent, null or unreadable.
std::optional<double> share_of(const FieldValue& record, std::string_view key);
// The tax a trade pays, as a fraction: `taxRate`, or 0 when `launchTaxEnable`
// says the tax is off.
std::optional<double> tax_share_of(const FieldValue& record);
// A tag the stream sets with true or 1; none when it cannot be read (a text, say).
std::optional<bool> tag_of(const FieldValue& record, std::string_view key);

// A percentage for a mark: one decimal at most ("25%", "12.5%").
std::string mark_percent(double fraction);

// The fields the marks read, with their labels, in the detail window's order.
struct MarkField {
    std::string_view key;
    std::string_view label;
};
const std::vector<MarkField>& mark_fields();

}  // namespace monitor
