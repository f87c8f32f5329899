#pragma once

// The backtest's fixture recording (fixtures/backtest/make_market.py writes
// it): an hour of a tiny market whose tokens have scripted fates under the
// rule "liquidity at least 10,000".

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backtest/backtest_result.h"

namespace monitor::test {

inline constexpr double BACKTEST_FIXTURE_START = 1'767'225'600.0;  // its start line

inline std::string backtest_fixture_path()
{
    return MONITOR_TEST_DATA_DIR "/fixtures/backtest/market.jsonl";
}

// "A" -> its address in the fixture.
inline std::string backtest_fixture_address(const std::string& letter)
{
    static const std::vector<std::pair<std::string, std::string>> tails { { "K", "0b" },
        { "A", "0a" }, { "B", "bb" }, { "C", "0c" }, { "D", "0d" }, { "E", "0e" }, { "F", "0f" },
        { "Z", "ff" } };
    for (const auto& [name, tail] : tails) {
        if (name == letter)
            return std::string("0x").append(38, '0').append(tail);
    }
    return {};
}

inline NamedRule liquid_rule()
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    return { "liquid", rule };
}

inline std::vector<std::string> file_lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

inline void write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
}

}  // namespace monitor::test
