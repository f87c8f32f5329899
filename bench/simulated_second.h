#pragma once

// What the benchmarks share: the process's CPU clock, and one second of the
// simulator's market, message by message as the stream would bring them.

#include <time.h>

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "market/market_model.h"
#include "stream/stream_message_router.h"
#include "tokens/clock.h"

namespace monitor::bench {

inline double cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Hands each batch of one market second to `take(route, batch)`, new tokens
// and updates only, moving `clock` with the market. The CPU time the model
// takes to make its messages (the simulator's work, not the monitor's) is
// added to `*making` when given.
template <typename Take>
void play_market_second(
    market::MarketModel& model, ManualClock& clock, Take take, double* making = nullptr)
{
    for (int tick = 0; tick < 1000 / market::MarketModel::TICK_MS; ++tick) {
        const double made_from = making ? cpu_seconds() : 0.0;
        std::vector<market::MarketMessage> messages = model.advance();
        if (making)
            *making += cpu_seconds() - made_from;
        for (market::MarketMessage& message : messages) {
            nlohmann::json parsed = nlohmann::json::parse(message.text, nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("d"))
                continue;
            const StreamRoute route = route_of(parsed);
            if (route == StreamRoute::NewTokens || route == StreamRoute::UpdateTokens)
                take(route, std::move(parsed["d"]));
        }
        clock.advance(market::MarketModel::TICK_MS / 1000.0);
    }
}

}  // namespace monitor::bench
