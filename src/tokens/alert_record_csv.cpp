#include "tokens/alert_record_csv.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace monitor {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view HEADER
    = "提醒时间,类型,名称,符号,合约地址,潜力分,市值,流动性,持有人,进度,"
      "当前阶段,最高市值,最高倍数,已打满,打满用时(秒),标记";

std::string_view kind_text(AlertKind kind)
{
    switch (kind) {
    case AlertKind::named:
        return "提醒";
    case AlertKind::counted:
        return "计数";
    case AlertKind::short_lived:
        return "短暂符合";
    case AlertKind::watched_filling:
        return "自选即将打满";
    case AlertKind::watched_filled:
        return "自选已打满";
    }
    return {};
}

std::string_view stage_text(std::optional<TokenStage> stage)
{
    if (!stage)
        return {};
    switch (*stage) {
    case TokenStage::fresh:
        return "新创建";
    case TokenStage::filling:
        return "即将打满";
    case TokenStage::filled:
        return "已打满";
    }
    return {};
}

// The shortest text that reads back as the same double; empty for NaN.
std::string number_text(double value)
{
    if (std::isnan(value))
        return {};
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool starts_a_formula(std::string_view text)
{
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string csv_field(std::string_view text, bool market_text)
{
    std::string field;
    if (market_text && starts_a_formula(text))
        field += '\'';
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string utc8_time_text(double seconds)
{
    using namespace std::chrono;
    if (!std::isfinite(seconds))
        return {};
    const sys_seconds instant { std::chrono::seconds(static_cast<long long>(std::floor(seconds))) };
    const auto local = instant + hours(8);
    const auto day = floor<days>(local);
    const year_month_day date { day };
    const hh_mm_ss clock { local - day };
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
        unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
        int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

std::string alert_record_csv(const AlertRecord& record)
{
    std::string csv(BYTE_ORDER_MARK);
    csv += HEADER;
    csv += LINE_END;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const AlertRecordEntry& entry = record.newest(i);
        const std::optional<double> to_fill = entry.seconds_to_fill();
        const std::string fields[] = { utc8_time_text(entry.alerted_at),
            std::string(kind_text(entry.kind)), csv_field(entry.name, true),
            csv_field(entry.symbol, true), csv_field(entry.address, true), number_text(entry.score),
            number_text(entry.market_cap), number_text(entry.liquidity), number_text(entry.holders),
            number_text(entry.progress), std::string(stage_text(entry.stage)),
            number_text(entry.peak_market_cap), number_text(entry.peak_multiple()),
            entry.filled_at ? "是" : "否", to_fill ? number_text(*to_fill) : std::string(),
            csv_field(marks_short_text(entry.marks, entry.marks.size()), true) };
        bool first = true;
        for (const std::string& field : fields) {
            if (!first)
                csv += ',';
            first = false;
            csv += field;
        }
        csv += LINE_END;
    }
    return csv;
}

}  // namespace monitor
