// The tokens' history beside the store, in one run: the memory of the history
// at its bound (every tracked token with a full series) against the store's
// memory for its pool, and the cost of an update with and without a sample.
// Prints its figures; it asserts nothing.

#include "realistic_tokens.h"
#include "resident_memory.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace monitor {
namespace {

using bench::RealisticTokens;
constexpr double START = 1'765'000'000.0;
constexpr std::size_t POOL = 30'000;
constexpr std::size_t UPDATES = 20'000;
constexpr int RUNS = 5;  // the best of several: the machine is shared

double fill_pool(TokenStore& store, RealisticTokens& tokens)
{
    double now = START;
    for (std::size_t first = 0; first < POOL; first += 10) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + 10; ++i)
            batch.push_back(tokens.token(i));
        store.handle_new_tokens(std::move(batch), now += 0.01);
    }
    return now;
}

// One update per batch, as the stream mostly sends them, for the tokens that
// `pick` chooses.
template <typename Pick>
std::vector<nlohmann::json> update_batches(RealisticTokens& tokens, Pick pick)
{
    std::vector<nlohmann::json> batches;
    batches.reserve(UPDATES);
    for (std::size_t i = 0; i < UPDATES; ++i)
        batches.push_back(nlohmann::json::array({ tokens.update(pick(i)) }));
    return batches;
}

// Nanoseconds per update of one pass over fresh copies of the batches.
double ns_per_update(TokenStore& store, const std::vector<nlohmann::json>& batches, double& now)
{
    std::vector<nlohmann::json> copies = batches;
    const auto start = std::chrono::steady_clock::now();
    for (nlohmann::json& batch : copies)
        store.handle_update_tokens(std::move(batch), now += 0.01);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(batches.size());
}

// The best of RUNS for two stores fed the same updates, taken in turns so
// that neither gains from running first.
std::pair<double, double> best_of_both(TokenStore& plain, TokenStore& tracking,
    const std::vector<nlohmann::json>& batches, double& now)
{
    double best_plain = 1e18;
    double best_tracking = 1e18;
    for (int run = 0; run < RUNS; ++run) {
        best_plain = std::min(best_plain, ns_per_update(plain, batches, now));
        best_tracking = std::min(best_tracking, ns_per_update(tracking, batches, now));
    }
    return { best_plain, best_tracking };
}

// Every tracked token's series filled past its bound, so each holds its
// largest allocation: the history's worst case, reached in a flood.
void print_history_memory(RealisticTokens& tokens, double& now)
{
    malloc_trim(0);
    const long before = resident_kib();
    TokenHistory history;
    const std::size_t tracked = TokenHistory::MAX_TRACKED_TOKENS;
    std::vector<TokenRecord> records;
    for (std::size_t i = 0; i < tracked; ++i) {
        records.push_back(make_token_record(tokens.token(i)));
        history.track(tokens.address(i), *records.back(), 50.0, now);
    }
    for (std::size_t round = 0; round < TokenSeries::MAX_SAMPLES + 64; ++round) {
        now += 1.0;
        for (std::size_t i = 0; i < tracked; ++i)
            history.sample(tokens.address(i), *records[i], 50.0 + double(round % 97), now);
    }
    const long after = resident_kib();
    std::printf("history at its bound: %zu tokens x %zu samples of %zu bytes: %.1f MB counted, "
                "%.1f MB resident with their records (budget 64 MB)\n",
        tracked, TokenSeries::MAX_SAMPLES, sizeof(TokenSample),
        double(history.allocated_bytes()) / (1024.0 * 1024.0), double(after - before) / 1024.0);
}

void run()
{
    RealisticTokens tokens(11);
    double now = START;
    print_history_memory(tokens, now);

    malloc_trim(0);
    const long empty_kib = resident_kib();
    TokenStore plain;
    fill_pool(plain, tokens);
    malloc_trim(0);
    const long pool_kib = resident_kib() - empty_kib;
    const double per_token_kib = double(pool_kib) / double(POOL);
    std::printf("store beside it: %.2f KB resident per pooled token (measured at %zu), so "
                "%.0f MB at the ceiling of %zu\n",
        per_token_kib, POOL, per_token_kib * double(MAX_POOL_TOKENS) / 1024.0, MAX_POOL_TOKENS);

    RealisticTokens same_tokens(11);
    TokenStore tracking;
    now = fill_pool(tracking, same_tokens);
    const std::size_t tracked = TokenHistory::MAX_TRACKED_TOKENS;
    for (std::size_t i = 0; i < tracked; ++i)
        track_pooled_token(tracking, tokens.address(i), now);

    // Updates of the tracked tokens: each moves a figure, so each samples.
    const auto hot = update_batches(tokens, [&](std::size_t i) { return i % tracked; });
    const auto spread = update_batches(tokens, [&](std::size_t i) { return (i * 7919) % POOL; });
    const auto [hot_plain, hot_tracking] = best_of_both(plain, tracking, hot, now);
    const auto [spread_plain, spread_tracking] = best_of_both(plain, tracking, spread, now);
    std::printf("update of a tracked token (each a sample): %.0f ns, the same update untracked "
                "(store alone) %.0f ns: the history adds %.0f ns (budget 2000 ns)\n",
        hot_tracking, hot_plain, hot_tracking - hot_plain);
    std::printf("updates across the pool, %zu of %zu tokens tracked: %.0f ns, none tracked "
                "%.0f ns: ratio %.3f\n",
        tracked, POOL, spread_tracking, spread_plain, spread_tracking / spread_plain);
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::run();
    return 0;
}
