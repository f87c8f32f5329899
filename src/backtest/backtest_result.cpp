#include "backtest/backtest_result.h"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

// The value at `fraction` of the sorted values, the nearest rank below.
std::optional<double> quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const double rank = fraction * double(values.size() - 1);
    const auto below = std::size_t(std::floor(rank));
    const auto above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - double(below));
}

std::vector<double> peak_multiples(const std::vector<AnnouncedToken>& tokens)
{
    std::vector<double> multiples;
    for (const AnnouncedToken& token : tokens) {
        if (const std::optional<double> multiple = token.peak_multiple())
            multiples.push_back(*multiple);
    }
    return multiples;
}

std::optional<double> ratio(std::size_t part, std::size_t whole)
{
    if (whole == 0)
        return std::nullopt;
    return double(part) / double(whole);
}

}  // namespace

std::optional<double> AnnouncedToken::seconds_to_fill() const
{
    if (!filled_at)
        return std::nullopt;
    // Filled before the tick that announced it: at once.
    return std::max(0.0, *filled_at - alert_at);
}

std::optional<double> AnnouncedToken::peak_multiple() const
{
    if (!(market_cap_at_alert > 0.0) || !std::isfinite(peak_market_cap))
        return std::nullopt;
    return peak_market_cap / market_cap_at_alert;
}

std::size_t RuleOutcome::filled() const
{
    return std::size_t(std::count_if(announced.begin(), announced.end(),
        [](const AnnouncedToken& token) { return token.filled_at.has_value(); }));
}

std::size_t RuleOutcome::decided() const
{
    return std::size_t(std::count_if(announced.begin(), announced.end(),
        [](const AnnouncedToken& token) { return !token.open_at_end; }));
}

std::optional<double> RuleOutcome::hit_rate() const
{
    return ratio(filled(), decided());
}

std::optional<double> RuleOutcome::median_seconds_to_fill() const
{
    std::vector<double> seconds;
    for (const AnnouncedToken& token : announced) {
        if (const std::optional<double> fill = token.seconds_to_fill())
            seconds.push_back(*fill);
    }
    return quantile(std::move(seconds), 0.5);
}

std::optional<double> RuleOutcome::median_peak_multiple() const
{
    return quantile(peak_multiples(announced), 0.5);
}

std::optional<double> RuleOutcome::p90_peak_multiple() const
{
    return quantile(peak_multiples(announced), 0.9);
}

std::optional<double> BacktestResult::base_rate() const
{
    return ratio(exclusive_filled, exclusive_decided);
}

std::optional<double> BacktestResult::lift(std::size_t index) const
{
    const std::optional<double> hit = rules.at(index).hit_rate();
    const std::optional<double> base = base_rate();
    if (!hit || !base || *base <= 0.0)
        return std::nullopt;
    return *hit / *base;
}

}  // namespace monitor
