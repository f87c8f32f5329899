#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backtest/backtest_result.h"
#include "tokens/token_store.h"

namespace monitor {

// A file that cannot be a recording (not a regular file, or a first line
// that is no recording line), or cannot be opened or read.
struct RecordingRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BacktestSetup {
    std::vector<std::string> recordings;  // read in this order
    std::vector<NamedRule> rules;  // one, or two side by side
    std::size_t max_pool_tokens = MAX_POOL_TOKENS;
    // How often progress is reported, in bytes read.
    std::uint64_t progress_every_bytes = 4 * 1024 * 1024;
};

struct BacktestProgress {
    std::uint64_t bytes_read = 0;  // of all the recordings, as stored
    std::uint64_t bytes_total = 0;
    double recorded_seconds = 0.0;  // of market time read so far
};

// Calls the sink every so many bytes, from the thread that runs.
using BacktestProgressSink = std::function<void(const BacktestProgress&)>;

// Replays recordings through the live monitor's path: each message is parsed
// by parse_bounded_message, routed by route_of and handed to a TokenStore of
// its own (one a rule) at the message's recorded wall-clock time; every second
// of that time is a refresh tick that takes the store's new passers into an
// AlertBatcher, as the window's alerts do, and every five minutes the pool is
// cleaned. So a rule passes here exactly when it would have passed live, and
// two runs over the same files give the same result. Nothing here reads a
// clock or shares anything: a run may go on any one thread.
//
// Throws RecordingRefused for a file that cannot be read; a bad line is
// counted in the result and the run goes on. A set `cancel` ends the run at
// the next line, with `cancelled` in the result.
BacktestResult run_backtest(const BacktestSetup& setup, const BacktestProgressSink& progress = {},
    const std::atomic<bool>* cancel = nullptr);

}  // namespace monitor
