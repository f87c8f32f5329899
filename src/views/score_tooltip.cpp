#include "views/score_tooltip.h"

#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/number_format.h"

#include <array>
#include <charconv>
#include <optional>

namespace monitor {

namespace {

// Text of a double through to_chars: `precision` significant digits, or the
// shortest text that reads back when none is given.
QString general_text(double value, std::optional<int> precision = std::nullopt)
{
    std::array<char, 64> buffer {};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const auto result = precision
        ? std::to_chars(first, last, value, std::chars_format::general, *precision)
        : std::to_chars(first, last, value);
    return QString::fromLatin1(first, result.ptr - first);
}

// Points and totals: whole numbers or one decimal (10.5, 51.4), never long.
QString points_text(double points)
{
    return general_text(points, 15);
}

// Two decimals at most and one at least (30.0, 1.4, 1.33). Where that would
// hide on which side of a multiplier bound the ratio lies (2.001 as 2.0),
// the shortest exact text is shown instead.
QString ratio_text(double ratio)
{
    QString text = fixed_text(ratio, 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    const double shown = text.toDouble();
    if ((shown > 2.0) != (ratio > 2.0) || (shown > 1.2) != (ratio > 1.2))
        return general_text(ratio);
    return text;
}

QString gate_reason(const ScoreBreakdown& b)
{
    switch (b.gate) {
    case ScoreGate::not_exclusive:
        return QStringLiteral("非独家");
    case ScoreGate::progress_absent:
        return QStringLiteral("无进度数据");
    case ScoreGate::progress_finished:
        return QStringLiteral("进度 %1 已达 95%").arg(percent_text(b.progress));
    case ScoreGate::holders_unreadable:
        return QStringLiteral("持有人数无法读取");
    case ScoreGate::liquidity_unreadable:
        return QStringLiteral("流动性无法读取");
    case ScoreGate::too_few_holders:
        return QStringLiteral("持有人 %1，不足 10").arg(b.holders);
    case ScoreGate::too_little_liquidity:
        return QStringLiteral("流动性 %1，不足 3000").arg(points_text(b.liquidity));
    case ScoreGate::none:
        break;
    }
    return {};
}

ScorePartText community_part(const ScoreBreakdown& b)
{
    QString inputs = QStringLiteral("持有人 ") + QString::number(b.holders);
    if (b.has_social_link)
        inputs += QStringLiteral("，社媒 +5");
    return { QStringLiteral("社区"), points_text(b.community_points), inputs };
}

ScorePartText activity_part(const ScoreBreakdown& b)
{
    QString inputs = QStringLiteral("成交 ") + QString::number(b.trades)
        + QStringLiteral("，买/卖 ") + ratio_text(b.buy_sell_ratio);
    if (b.multiplier != 1.0)
        inputs += QStringLiteral("，×") + points_text(b.multiplier);
    return { QStringLiteral("活跃"), points_text(b.activity_points), inputs };
}

ScorePartText safety_part(const ScoreBreakdown& b)
{
    return { QStringLiteral("安全"), points_text(b.safety_points),
        QStringLiteral("前十 ") + percent_text(b.top10_share) + QStringLiteral("，内部 ")
            + percent_text(b.insider_share) + QStringLiteral("，狙击 ")
            + percent_text(b.sniper_share) };
}

// The second line, when the cell's number needs explaining. A stored score
// that is no number blanks the cell and is reported there; no line for it.
QString stored_score_note(const FieldValue& record, double total)
{
    const std::optional<FieldValue> score = record.member(SCORE_KEY);
    if (!score)
        return QStringLiteral("\n从未得过正分");
    try {
        const double stored = ordering_value(*score);
        if (stored != total)
            return QStringLiteral("\n表中分数为最近一次正分 %1，上式按当前数据计算")
                .arg(points_text(stored));
    } catch (const ConversionError&) {
    }
    return {};
}

}  // namespace

QString ScorePartText::line() const
{
    QString text = name + QLatin1Char(' ') + points;
    if (!inputs.isEmpty())
        text += QStringLiteral("（") + inputs + QStringLiteral("）");
    return text;
}

std::vector<ScorePartText> score_part_texts(const ScoreBreakdown& b)
{
    return { community_part(b), { QStringLiteral("市值"), points_text(b.market_cap_points), {} },
        activity_part(b), safety_part(b) };
}

QString score_gate_text(const ScoreBreakdown& b)
{
    return gate_reason(b);
}

QString score_points_text(double points)
{
    return points_text(points);
}

QString score_breakdown_text(const ScoreBreakdown& b)
{
    if (b.gate != ScoreGate::none)
        return QStringLiteral("0 = 未评分：") + gate_reason(b);
    QString text = points_text(b.total) + QStringLiteral(" =");
    bool first = true;
    for (const ScorePartText& part : score_part_texts(b)) {
        text += first ? QStringLiteral("\n") : QStringLiteral("\n+ ");
        text += part.line();
        first = false;
    }
    return text;
}

QString score_tooltip(const FieldValue& record)
{
    try {
        const ScoreBreakdown breakdown = compute_score_breakdown(record);
        return score_breakdown_text(breakdown) + stored_score_note(record, breakdown.total);
    } catch (const ConversionError&) {
        return {};
    }
}

}  // namespace monitor
