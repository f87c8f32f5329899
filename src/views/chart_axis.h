#pragma once

#include <vector>

#include <QString>

namespace monitor {

// How a chart's value axis writes its figures: market cap, liquidity and
// holders in the tables' compact K/M/B form; prices, counts, shares and
// scores as plain decimals with the digits their tick step needs.
enum class AxisForm { compact, plain };

// A value axis over figures from `low` to `high`: a range a little wider
// than the figures, its ends and ticks on a round step (1, 2 or 5 times a
// power of ten). A flat line sits mid-chart. Figures that are all
// non-negative never get a negative range.
struct AxisTicks {
    double bottom = 0.0;
    double top = 1.0;
    double step = 0.25;
    std::vector<double> values;  // bottom, bottom + step, ..., top
    bool operator==(const AxisTicks&) const = default;
};
AxisTicks value_axis_ticks(double low, double high);

// The label of a tick at `value` on an axis of `step`: as many decimals as
// the step needs, so neighbouring ticks never read the same ("0.0000050",
// "1.2M", "450K", "20"); never "-0".
QString axis_label(double value, double step, AxisForm form);

}  // namespace monitor
