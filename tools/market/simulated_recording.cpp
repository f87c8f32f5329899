#include "market/simulated_recording.h"

#include "market/market_model.h"
#include "recording/recording_lines.h"

#include <fstream>

namespace market {

void write_simulated_recording(
    const std::string& path, int minutes, std::uint64_t seed, std::int64_t start_ms)
{
    MarketModel model(seed, MarketRates {}, start_ms);
    model.run_quietly(30 * 60 * 1000);
    const std::int64_t first_ms = model.now_ms();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << recording::start_line(first_ms);
    const std::int64_t ticks = std::int64_t(minutes) * 60 * 1000 / MarketModel::TICK_MS;
    for (std::int64_t i = 0; i < ticks; ++i) {
        for (const MarketMessage& message : model.advance())
            out << recording::message_line(model.now_ms() - first_ms, message.text);
    }
}

}  // namespace market
