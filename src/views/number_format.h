#pragma once

// Screen texts of the numbers in the ranking table. Every text is rounded
// from the exact value of the double, ties to even, the way fixed notation
// does it. Non-finite values read as "inf", "-inf" and "nan" wherever the
// number itself would stand.

#include <QString>

#include "record/field_value.h"

namespace monitor {

// Compact text of market cap and liquidity. The value is read with
// coerce_float; anything it cannot read gives "0", so this never throws.
//   n >= 1e9: n / 1e9 with two decimals and "B"   (1e9 -> "1.00B")
//   n >= 1e6: n / 1e6 with two decimals and "M"   (1e6 -> "1.00M")
//   n >= 1e3: n / 1e3 with two decimals and "K"   (999999.999 -> "1000.00K")
//   else:     whole number, ties to even, commas  (999.5 -> "1,000", -5000 -> "-5,000")
// The unit is chosen before rounding. A whole number that rounds to zero
// shows "0", never "-0". Non-finite values follow the same rules: +inf is
// at least 1e9 and gives "infB"; -inf and nan fall through to the whole
// number and give "-inf" and "nan". Integers of any JSON kind fit a double
// (at most 2^64); beyond 2^53 they show the nearest double.
QString format_number(const FieldValue& value);

// A fraction as a percentage: fraction * 100 with two decimals, then "%"
// (0.1234 -> "12.34%"; inf -> "inf%", nan -> "nan%").
QString percent_text(double fraction);

// A price with eight decimals (0.000012345678 -> "0.00001235").
QString price_text(double price);

// A score as a whole number, ties to even (44.5 -> "44", 45.5 -> "46");
// "0" for a negative score that rounds to zero.
QString score_text(double score);

// Fixed notation with `precision` decimals, correctly rounded from the exact
// double, ties to even; "inf", "-inf" or "nan" for non-finite values.
QString fixed_text(double value, int precision);

}  // namespace monitor
