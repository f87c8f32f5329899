#include "views/number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "tokens/token_values.h"

namespace monitor {

namespace {

constexpr double BILLION = 1'000'000'000.0;
constexpr double MILLION = 1'000'000.0;
constexpr double THOUSAND = 1'000.0;

// The digits of a whole, finite number, with a comma between groups of three.
QString with_thousands_separators(const QString& whole)
{
    const bool negative = whole.startsWith(QLatin1Char('-'));
    const QString digits = negative ? whole.mid(1) : whole;
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(digits.at(i));
    }
    return negative ? QLatin1Char('-') + grouped : grouped;
}

// Adding +0.0 turns a negative zero into a positive one, so a value that
// rounds to nothing never shows as "-0".
double without_negative_zero(double value)
{
    return value + 0.0;
}

}  // namespace

QString fixed_text(double value, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Wide enough for the 309 integer digits of the largest double, a sign,
    // a point and any precision used here.
    std::array<char, 400> buffer {};
    const auto [end, error] = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    if (error != std::errc {})
        return QStringLiteral("nan");  // unreachable for the precisions used here
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QString format_number(const FieldValue& value)
{
    double n = 0.0;
    try {
        n = coerce_float(value);
    } catch (const ConversionError&) {
        return QStringLiteral("0");
    }
    if (n >= BILLION)
        return fixed_text(n / BILLION, 2) + QLatin1Char('B');
    if (n >= MILLION)
        return fixed_text(n / MILLION, 2) + QLatin1Char('M');
    if (n >= THOUSAND)
        return fixed_text(n / THOUSAND, 2) + QLatin1Char('K');
    if (!std::isfinite(n))
        return fixed_text(n, 0);
    return with_thousands_separators(fixed_text(without_negative_zero(std::nearbyint(n)), 0));
}

QString percent_text(double fraction)
{
    return fixed_text(fraction * 100.0, 2) + QLatin1Char('%');
}

QString price_text(double price)
{
    return fixed_text(price, 8);
}

QString score_text(double score)
{
    if (!std::isfinite(score))
        return fixed_text(score, 0);
    return fixed_text(without_negative_zero(std::nearbyint(score)), 0);
}

}  // namespace monitor
