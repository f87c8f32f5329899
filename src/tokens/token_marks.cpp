#include "tokens/token_marks.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace monitor {

namespace {

const FieldValue ABSENT;

std::optional<double> readable_number(const FieldValue& value)
{
    if (value.is_null())
        return std::nullopt;
    try {
        const double number = coerce_float(value);
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

void add_share(std::vector<TokenMark>& marks, MarkKind kind, std::string_view label,
    const std::optional<double>& share)
{
    if (share && *share != 0.0)
        marks.push_back({ kind, std::string(label) + mark_percent(*share) });
}

bool tag_set(const FieldValue& record, std::string_view key)
{
    return tag_of(record, key).value_or(false);
}

}  // namespace

std::optional<double> share_of(const FieldValue& record, std::string_view key)
{
    return readable_number(field_or(record, key, ABSENT));
}

std::optional<double> tax_share_of(const FieldValue& record)
{
    if (!field_or(record, LAUNCH_TAX_KEY, ABSENT).is_null()) {
        const std::optional<bool> enabled = tag_of(record, LAUNCH_TAX_KEY);
        if (!enabled)
            return std::nullopt;
        if (!*enabled)
            return 0.0;
    }
    return readable_number(field_or(record, TAX_RATE_KEY, ABSENT));
}

std::optional<bool> tag_of(const FieldValue& record, std::string_view key)
{
    const FieldValue value = field_or(record, key, ABSENT);
    if (value.is_null())
        return false;
    if (!value.is_boolean() && !value.is_number())
        return std::nullopt;
    return equals_one(value);
}

std::string mark_percent(double fraction)
{
    char text[32];
    const double percent = fraction * 100.0;
    const double rounded = std::round(percent * 10.0) / 10.0;
    if (rounded == std::trunc(rounded))
        std::snprintf(text, sizeof text, "%.0f%%", rounded == 0.0 ? 0.0 : rounded);
    else
        std::snprintf(text, sizeof text, "%.1f%%", rounded);
    return text;
}

std::vector<TokenMark> token_marks(const FieldValue& record, const PoolCounts& counts)
{
    std::vector<TokenMark> marks;
    const auto position = share_of(record, DEV_POSITION_KEY);
    const bool sold_out = position == 2.0;
    if (sold_out)
        marks.push_back({ MarkKind::dev_sold_out, "开发者已清仓" });
    if (tag_set(record, DEV_WASH_TRADING_KEY) || tag_set(record, INSIDER_WASH_TRADING_KEY))
        marks.push_back({ MarkKind::wash_trading, "刷量" });
    if (counts.same_name && *counts.same_name > 1)
        marks.push_back(
            { MarkKind::same_name, "同名第 " + std::to_string(*counts.same_name) + " 个" });
    if (!sold_out)
        add_share(marks, MarkKind::dev_sold, "开发者卖出 ", share_of(record, DEV_SELL_SHARE_KEY));
    add_share(marks, MarkKind::bundler, "捆绑 ", share_of(record, BUNDLER_SHARE_KEY));
    add_share(marks, MarkKind::tax, "税 ", tax_share_of(record));
    add_share(marks, MarkKind::dev_share, "开发者持仓 ", share_of(record, DEV_SHARE_KEY));
    if (counts.same_creator && *counts.same_creator > 1)
        marks.push_back({ MarkKind::same_creator,
            "同一开发者第 " + std::to_string(*counts.same_creator) + " 个" });
    add_share(marks, MarkKind::new_wallet, "新钱包 ", share_of(record, NEW_WALLET_SHARE_KEY));
    if (tag_set(record, DEV_BURNED_KEY))
        marks.push_back({ MarkKind::dev_burned, "开发者已销毁" });
    if (tag_set(record, CMC_BOOST_KEY) || tag_set(record, PAID_ON_DEX_SCREENER_KEY))
        marks.push_back({ MarkKind::paid_promotion, "付费推广" });
    add_share(marks, MarkKind::kol, "KOL ", share_of(record, KOL_SHARE_KEY));
    if (const auto fills = share_of(record, DEV_FILLS_KEY); fills && *fills >= 1.0)
        marks.push_back({ MarkKind::dev_fills,
            "开发者曾打满 " + std::to_string(static_cast<long long>(std::min(*fills, 1e15))) });
    const FieldValue protocol = field_or(record, PROTOCOL_KEY, ABSENT);
    if (!protocol.is_null() && !protocol.is_structured()) {
        const std::string code = text_form(protocol);
        if (!code.empty())
            marks.push_back({ MarkKind::platform, "平台 " + code });
    }
    return marks;
}

std::string marks_short_text(const std::vector<TokenMark>& marks, std::size_t most)
{
    std::string text;
    for (std::size_t i = 0; i < marks.size() && i < most; ++i) {
        if (i > 0)
            text += ' ';
        text += marks[i].text;
    }
    return text;
}

std::string marks_tool_tip(const std::vector<TokenMark>& marks)
{
    std::string text;
    for (const TokenMark& mark : marks) {
        if (!text.empty())
            text += '\n';
        text += mark.text;
    }
    return text;
}

const std::vector<MarkField>& mark_fields()
{
    static const std::vector<MarkField> fields {
        { DEV_POSITION_KEY, "开发者状态" },
        { DEV_SELL_SHARE_KEY, "开发者卖出" },
        { DEV_SHARE_KEY, "开发者持仓" },
        { DEV_FILLS_KEY, "开发者曾打满" },
        { DEV_ADDRESS_KEY, "开发者地址" },
        { BUNDLER_SHARE_KEY, "捆绑" },
        { NEW_WALLET_SHARE_KEY, "新钱包" },
        { KOL_SHARE_KEY, "KOL" },
        { PRO_SHARE_KEY, "专业钱包" },
        { BN_SHARE_KEY, "币安钱包" },
        { DEV_WASH_TRADING_KEY, "开发者刷量" },
        { INSIDER_WASH_TRADING_KEY, "内部人刷量" },
        { DEV_BURNED_KEY, "开发者已销毁" },
        { LAUNCH_TAX_KEY, "开启税" },
        { TAX_RATE_KEY, "税率" },
        { CMC_BOOST_KEY, "CMC 推广" },
        { PAID_ON_DEX_SCREENER_KEY, "DexScreener 付费" },
        { PROTOCOL_KEY, "平台" },
        { NARRATIVE_KEY, "叙事" },
        { TELEGRAM_KEY, "Telegram" },
    };
    return fields;
}

}  // namespace monitor
