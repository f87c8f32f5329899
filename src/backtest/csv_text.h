#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// CSV as the alert record writes it (one field writer for both, csv_field in
// tokens/alert_record_csv.h): RFC 4180, lines ending in CRLF, the file
// starting with a UTF-8 byte order mark so that spreadsheets read the
// Chinese as UTF-8.
inline constexpr std::string_view CSV_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// One line, CRLF included; the fields whose `market_text` is true are texts
// from the market, guarded against running as formulas.
std::string csv_line(const std::vector<std::string>& fields, const std::vector<bool>& market_text);

}  // namespace monitor
