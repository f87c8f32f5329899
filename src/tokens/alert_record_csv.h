#pragma once

// The alert record as a CSV file a spreadsheet opens as it is: RFC 4180
// (fields quoted where they hold a comma, a quote or a line break; lines end
// in CR LF), UTF-8 with a byte-order mark, and no text from the market that
// a spreadsheet would run as a formula.

#include <string>
#include <string_view>

#include "tokens/alert_record.h"

namespace monitor {

// One field: quoted when it must be. A text from the market (`market_text`)
// that starts with =, +, -, @, a tab or a carriage return is prefixed with '
// first, so that it reads as text.
std::string csv_field(std::string_view text, bool market_text);

// The whole record, newest first, after a header line; times in UTC+8.
std::string alert_record_csv(const AlertRecord& record);

// "YYYY-MM-DD hh:mm:ss" of `seconds` since the epoch at UTC+8, dropped
// toward the past.
std::string utc8_time_text(double seconds);

}  // namespace monitor
