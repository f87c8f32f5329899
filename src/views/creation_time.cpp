#include "views/creation_time.h"

namespace monitor {

namespace {

constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr std::int64_t SECONDS_PER_DAY = 24 * 60 * 60;
constexpr std::int64_t UTC_PLUS_8_SECONDS = 8 * 60 * 60;

// Division that rounds toward minus infinity, so instants before 1970 land on
// the second (and the day) they belong to.
std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                  : quotient;
}

QString two_digits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString creation_clock_text(std::int64_t milliseconds_since_epoch)
{
    const std::int64_t seconds = floor_div(milliseconds_since_epoch, MILLISECONDS_PER_SECOND);
    // Reduce to the second of the day first: adding the offset to the full
    // count could overflow at the top of the 64-bit range.
    const std::int64_t utc_second_of_day
        = seconds - floor_div(seconds, SECONDS_PER_DAY) * SECONDS_PER_DAY;
    const std::int64_t local_second_of_day
        = (utc_second_of_day + UTC_PLUS_8_SECONDS) % SECONDS_PER_DAY;
    return two_digits(local_second_of_day / 3600) + QLatin1Char(':')
        + two_digits(local_second_of_day / 60 % 60) + QLatin1Char(':')
        + two_digits(local_second_of_day % 60);
}

}  // namespace monitor
