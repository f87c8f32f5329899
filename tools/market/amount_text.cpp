/*
 * Formats a number by turning significant digits into a count of decimals, then trimming zeros.
 */
#include "amount_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace market {

std::string amount_text(double value, int significant)
{
    if (value == 0.0 || !std::isfinite(value))
        return "0";
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    // For 18234.5 and 10 digits the magnitude is 4, so 5 decimals give "18234.50000", trimmed to
    // "18234.5".
    const int decimals = std::clamp(significant - 1 - magnitude, 0, 20);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative value can round to zero and keep its sign.
    return text == "-0" ? "0" : text;
}

}  // namespace market
