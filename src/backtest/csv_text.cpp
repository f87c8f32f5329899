#include "backtest/csv_text.h"

#include "tokens/alert_record_csv.h"

namespace monitor {

std::string csv_line(const std::vector<std::string>& fields, const std::vector<bool>& market_text)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csv_field(fields[i], i < market_text.size() && market_text[i]);
    }
    return line + "\r\n";
}

}  // namespace monitor
