#include "views/chart_axis.h"

#include <algorithm>
#include <cmath>

#include "views/number_format.h"

namespace monitor {

namespace {

constexpr int WANTED_STEPS = 5;
constexpr double MARGIN = 0.05;
constexpr int MOST_DECIMALS = 12;

// The smallest of 1, 2, 5 and 10 times a power of ten that is at least `raw`.
double round_step(double raw)
{
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : { 1.0, 2.0, 5.0, 10.0 }) {
        if (factor * power >= raw * (1.0 - 1e-9))
            return factor * power;
    }
    return 10.0 * power;
}

// Decimals that tell two values `step` apart.
int decimals_for(double step)
{
    const int needed = static_cast<int>(-std::floor(std::log10(step) + 1e-9));
    return std::clamp(needed, 0, MOST_DECIMALS);
}

}  // namespace

AxisTicks value_axis_ticks(double low, double high)
{
    AxisTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high)
        low = high = 0.0;
    double bottom = low;
    double top = high;
    if (high - low <= std::abs(high) * 1e-12) {
        // A flat line: 10% of its value either way, or 0 to 1 for 0.
        const double half = high != 0.0 ? std::abs(high) * 0.1 : 0.5;
        bottom = high - half;
        top = high + half;
    } else {
        const double margin = (high - low) * MARGIN;
        bottom = low - margin;
        top = high + margin;
    }
    if (low >= 0.0)
        bottom = std::max(bottom, 0.0);
    ticks.step = round_step((top - bottom) / WANTED_STEPS);
    ticks.bottom = std::floor(bottom / ticks.step) * ticks.step;
    ticks.top = std::ceil(top / ticks.step) * ticks.step;
    if (low >= 0.0)
        ticks.bottom = std::max(ticks.bottom, 0.0);
    const int count = static_cast<int>(std::lround((ticks.top - ticks.bottom) / ticks.step));
    for (int index = 0; index <= count; ++index)
        ticks.values.push_back(ticks.bottom + index * ticks.step);
    return ticks;
}

QString axis_label(double value, double step, AxisForm form)
{
    if (std::abs(value) < step / 2)
        return QStringLiteral("0");
    double unit = 1.0;
    QString suffix;
    if (form == AxisForm::compact) {
        const double size = std::max(std::abs(value), step);
        const std::pair<double, const char*> units[] = { { 1e9, "B" }, { 1e6, "M" }, { 1e3, "K" } };
        for (const auto& [each, name] : units) {
            if (size >= each) {
                unit = each;
                suffix = QString::fromLatin1(name);
                break;
            }
        }
    }
    return fixed_text(value / unit, decimals_for(step / unit)) + suffix;
}

}  // namespace monitor
