#pragma once

#include <string>
#include <vector>

#include "backtest/backtest_result.h"

namespace monitor {

// The words and figures a trader reads, the same for the command line and
// the window. Times are at UTC+8, as the monitor shows them.
std::string backtest_time_text(double seconds);
// "1.23x", "45.6%", "2 分 5 秒"; "-" for a value that is not known.
std::string multiple_text(const std::optional<double>& value);
std::string percent_text(const std::optional<double>& value);
std::string duration_text(const std::optional<double>& seconds);

// What an announced row notes: "未结束", "中途发现", both or none.
std::string row_note(const AnnouncedToken& token);

// The summary as lines of text: span, gaps, bad lines, counts, then each
// rule's figures side by side and the conditions that turned tokens away.
std::string summary_text(const BacktestResult& result);
// One row per announced token of the rule at `index`, as a text table.
std::string rows_text(const BacktestResult& result, std::size_t index);

// How many announced tokens of the rule at `index` peaked in each band of
// peak multiples, for the window's histogram: <1x, 1-1.5x, 1.5-2x, 2-3x,
// 3-5x, 5-10x, >=10x (each band includes its low end).
struct MultipleBand {
    std::string label;
    std::size_t tokens = 0;
};
std::vector<MultipleBand> peak_multiple_bands(const RuleOutcome& outcome);

// The column names and one row's fields, for the CSV and the window.
std::vector<std::string> row_headers();
std::vector<std::string> row_fields(const AnnouncedToken& token);
// The whole CSV file: byte order mark, header, then every rule's rows with
// the rule's name first; market texts guarded against formulas.
std::string rows_csv(const BacktestResult& result);

}  // namespace monitor
