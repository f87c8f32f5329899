#pragma once

#include <cstdint>
#include <string>

namespace market {

// Minutes of the simulated market (the busiest day's rates) written as the
// recorder writes a recording, start line included: the backtest's
// benchmark and its window's picture read it.
void write_simulated_recording(const std::string& path, int minutes, std::uint64_t seed = 7,
    std::int64_t start_ms = 1'767'225'600'000);

}  // namespace market
