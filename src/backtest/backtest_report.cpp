#include "backtest/backtest_report.h"

#include "backtest/csv_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace monitor {

namespace {

constexpr double UTC8_SECONDS = 8 * 3600;

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string number_text(double value)
{
    if (!std::isfinite(value))
        return "-";
    if (std::fabs(value) >= 100 || value == std::floor(value))
        return fixed(value, 0);
    // Up to four decimals, without the zeros at the end.
    std::string text = fixed(value, 4);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// Columns in a terminal: a CJK character takes two.
std::size_t display_width(const std::string& text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

std::string padded(const std::string& text, std::size_t width)
{
    const std::size_t shown = display_width(text);
    return text + std::string(width > shown ? width - shown : 0, ' ');
}

std::string table_text(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], display_width(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 == row.size() ? row[c] : padded(row[c], widths[c]) + "  ";
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

std::string count_text(std::size_t count)
{
    return std::to_string(count);
}

}  // namespace

std::string backtest_time_text(double seconds)
{
    if (!std::isfinite(seconds))
        return "-";
    const auto shifted = static_cast<std::time_t>(std::floor(seconds + UTC8_SECONDS));
    std::tm parts {};
    gmtime_r(&shifted, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string multiple_text(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? fixed(*value, 2) + "x" : "-";
}

std::string percent_text(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? fixed(*value * 100.0, 1) + "%" : "-";
}

std::string duration_text(const std::optional<double>& seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return "-";
    const auto whole = static_cast<long long>(std::llround(*seconds));
    if (whole < 60)
        return std::to_string(whole) + " 秒";
    if (whole < 3600)
        return std::to_string(whole / 60) + " 分 " + std::to_string(whole % 60) + " 秒";
    return std::to_string(whole / 3600) + " 小时 " + std::to_string(whole % 3600 / 60) + " 分";
}

std::string row_note(const AnnouncedToken& token)
{
    std::string note;
    if (token.open_at_end)
        note = "未结束";
    if (token.found_midway)
        note += note.empty() ? "中途发现" : " 中途发现";
    return note;
}

std::string summary_text(const BacktestResult& result)
{
    std::string text;
    text += "录制时段: " + backtest_time_text(result.start) + " 至 "
        + backtest_time_text(result.end) + " (UTC+8), 共 "
        + duration_text(result.end - result.start) + "\n";
    for (const std::string& path : result.start_from_first_creation)
        text += "起始时间取自第一个新代币的创建时间: " + path + "\n";
    if (result.cancelled)
        text += "已取消: 以下只含取消前读到的部分\n";
    std::size_t reconnects = 0;
    for (const RecordingGap& gap : result.gaps)
        reconnects += gap.kind == RecordingGap::Kind::reconnect;
    text += "中断: " + count_text(result.gaps.size()) + " (重连 " + count_text(reconnects)
        + ", 静默超过 30 秒 " + count_text(result.gaps.size() - reconnects) + ")\n";
    for (const RecordingGap& gap : result.gaps) {
        if (gap.kind == RecordingGap::Kind::reconnect)
            text += "  重连 " + backtest_time_text(gap.from) + "\n";
        else
            text += "  静默 " + backtest_time_text(gap.from) + " 至 " + backtest_time_text(gap.to)
                + " (" + duration_text(gap.to - gap.from) + ")\n";
    }
    text += "无法读取的行: " + count_text(result.bad_lines.size()) + "\n";
    for (const BadLine& bad : result.bad_lines)
        text += "  " + bad.file + " 第 " + std::to_string(bad.line) + " 行: " + bad.reason + "\n";
    text += "消息: " + std::to_string(result.messages)
        + ", 被拒的消息: " + std::to_string(result.refused_messages)
        + ", 出错的代币记录: " + std::to_string(result.failed_elements) + "\n";
    text += "见到的代币: " + count_text(result.tokens_seen) + "\n";
    text += "录制中新建的代币: " + count_text(result.new_tokens_created)
        + ", 其中独家: " + count_text(result.exclusive_created) + "\n";
    text += "基准率: " + percent_text(result.base_rate()) + " ("
        + count_text(result.exclusive_filled) + " / " + count_text(result.exclusive_decided)
        + " 个独家新币打满; 未打满且创建后不足 1 小时的不计)\n\n";

    std::vector<std::vector<std::string>> table { { "" } };
    const auto add = [&](const std::string& label, auto value) {
        std::vector<std::string> row { label };
        for (std::size_t i = 0; i < result.rules.size(); ++i)
            row.push_back(value(i));
        table.push_back(row);
    };
    for (const RuleOutcome& rule : result.rules)
        table[0].push_back(rule.rule.name);
    add("提醒的代币", [&](std::size_t i) { return count_text(result.rules[i].announced.size()); });
    add("开始时已符合 (不提醒)",
        [&](std::size_t i) { return count_text(result.rules[i].known_at_start); });
    add("结束前打满", [&](std::size_t i) { return count_text(result.rules[i].filled()); });
    add("命中率", [&](std::size_t i) {
        return percent_text(result.rules[i].hit_rate()) + " ("
            + count_text(result.rules[i].filled()) + " / " + count_text(result.rules[i].decided())
            + ")";
    });
    add("提升 (命中率 ÷ 基准率)", [&](std::size_t i) { return multiple_text(result.lift(i)); });
    add("提醒到打满 中位数",
        [&](std::size_t i) { return duration_text(result.rules[i].median_seconds_to_fill()); });
    add("峰值倍数 中位数",
        [&](std::size_t i) { return multiple_text(result.rules[i].median_peak_multiple()); });
    add("峰值倍数 90 分位",
        [&](std::size_t i) { return multiple_text(result.rules[i].p90_peak_multiple()); });
    text += table_text(table);

    for (const RuleOutcome& rule : result.rules) {
        if (rule.turned_away.empty())
            continue;
        text += "\n" + rule.rule.name + ": 后来打满、只因一个条件未提醒的代币\n";
        std::vector<std::vector<std::string>> conditions;
        for (const TurnedAway& away : rule.turned_away)
            conditions.push_back({ "  " + away.condition, count_text(away.tokens) });
        text += table_text(conditions);
    }
    return text;
}

std::vector<MultipleBand> peak_multiple_bands(const RuleOutcome& outcome)
{
    static constexpr double LOW_ENDS[] = { 1.0, 1.5, 2.0, 3.0, 5.0, 10.0 };
    std::vector<MultipleBand> bands { { "<1x" }, { "1-1.5x" }, { "1.5-2x" }, { "2-3x" }, { "3-5x" },
        { "5-10x" }, { ">=10x" } };
    for (const AnnouncedToken& token : outcome.announced) {
        const std::optional<double> multiple = token.peak_multiple();
        if (!multiple || std::isnan(*multiple))
            continue;
        std::size_t band = 0;
        while (band < std::size(LOW_ENDS) && *multiple >= LOW_ENDS[band])
            ++band;
        ++bands[band].tokens;
    }
    return bands;
}

std::vector<std::string> row_headers()
{
    return { "提醒时间", "名称", "符号", "地址", "潜力分", "市值", "流动性", "持有人", "进度",
        "峰值市值", "峰值时间", "打满", "打满用时", "结束时市值", "备注", "标记" };
}

std::vector<std::string> row_fields(const AnnouncedToken& token)
{
    return { backtest_time_text(token.alert_at), token.name, token.symbol, token.address,
        number_text(token.score_at_alert), number_text(token.market_cap_at_alert),
        number_text(token.liquidity_at_alert), number_text(token.holders_at_alert),
        number_text(token.progress_at_alert), number_text(token.peak_market_cap),
        backtest_time_text(token.peak_at), token.filled_at ? "是" : "否",
        duration_text(token.seconds_to_fill()), number_text(token.market_cap_at_end),
        row_note(token), marks_short_text(token.marks_at_alert, token.marks_at_alert.size()) };
}

std::string rows_text(const BacktestResult& result, std::size_t index)
{
    std::vector<std::vector<std::string>> table { row_headers() };
    for (const AnnouncedToken& token : result.rules.at(index).announced)
        table.push_back(row_fields(token));
    return table_text(table);
}

std::string rows_csv(const BacktestResult& result)
{
    std::string csv(CSV_BYTE_ORDER_MARK);
    std::vector<std::string> headers = row_headers();
    headers.insert(headers.begin(), "规则");
    csv += csv_line(headers, {});
    // After the rule: the name, the symbol and the address come from the
    // market, and the marks (a platform's code) at the end.
    std::vector<bool> market_text(headers.size(), false);
    for (const std::size_t field : { 2, 3, 4 })
        market_text[field] = true;
    market_text.back() = true;
    for (const RuleOutcome& rule : result.rules) {
        for (const AnnouncedToken& token : rule.announced) {
            std::vector<std::string> fields = row_fields(token);
            fields.insert(fields.begin(), rule.rule.name);
            csv += csv_line(fields, market_text);
        }
    }
    return csv;
}

}  // namespace monitor
