#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// CSV as RFC 4180 writes it: fields with a comma, a quote, CR or LF quoted,
// quotes doubled, lines ending in CRLF; the file starts with a UTF-8 byte
// order mark so that spreadsheets read the Chinese as UTF-8.
inline constexpr std::string_view CSV_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A text from the market (a name, a symbol): one that starts with =, +, -, @,
// a tab or CR would run as a formula in a spreadsheet, so it gets a leading '.
std::string guarded_market_text(std::string_view text);

// One field, quoted where it must be.
std::string csv_field(std::string_view text);

// One line of fields, CRLF included.
std::string csv_line(const std::vector<std::string>& fields);

}  // namespace monitor
