#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backtest/backtest_result.h"

namespace backtest {

// The presets a rule may be: the strict anti-rug rule, and every candidate.
inline constexpr char STRICT_PRESET[] = "strict";
inline constexpr char EVERY_CANDIDATE_PRESET[] = "all";

struct BacktestOptions {
    std::vector<monitor::NamedRule> rules;  // the rule, then the one to compare
    std::vector<std::string> recordings;
    std::optional<std::string> csv_out;
};

// What went wrong reading the command line: a usage mistake (exit 2) or a
// rule file that cannot be read (exit 1).
struct OptionsError {
    bool usage = true;
    std::string text;
};

// Reads the arguments after the program's name. Rule files are read here.
std::optional<BacktestOptions> parse_backtest_options(
    const std::vector<std::string>& arguments, OptionsError& error);

// The rule a kept-settings file holds, or nothing with the reason in `error`.
std::optional<monitor::TokenRule> read_rule_file(const std::string& path, std::string& error);

}  // namespace backtest
