#include "backtest/csv_text.h"

namespace monitor {

std::string guarded_market_text(std::string_view text)
{
    static constexpr std::string_view FORMULA_STARTS = "=+-@\t\r";
    std::string guarded;
    if (!text.empty() && FORMULA_STARTS.find(text.front()) != std::string_view::npos)
        guarded += '\'';
    guarded.append(text);
    return guarded;
}

std::string csv_field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_line(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csv_field(fields[i]);
    }
    return line + "\r\n";
}

}  // namespace monitor
