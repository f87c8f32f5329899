// What the risk marks cost: the name and creator index and the marks per new
// token and per update, each beside the store's own cost for the same token
// in the same run, and the index's memory per pooled token beside the
// pooled token's. Prints its figures; it asserts nothing.

#include "realistic_tokens.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_keys.h"
#include "tokens/token_marks.h"
#include "tokens/token_rule.h"
#include "tokens/token_store.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace monitor {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double START = 1'765'000'000.0;
constexpr std::size_t POOL = 20'000;
constexpr int RUNS = 5;  // the best of several: the machine is shared

double us_since(Clock::time_point start, std::size_t count)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(count);
}

template <typename Run>
double best_us(std::size_t count, Run run)
{
    double best = 1e9;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, us_since(start, count));
    }
    return best;
}

std::vector<TokenRecord> records(std::size_t count)
{
    bench::RealisticTokens tokens(11);
    std::vector<TokenRecord> all;
    for (std::size_t i = 0; i < count; ++i) {
        nlohmann::json token = tokens.token(i);
        // One in twenty copies an earlier name; creators launch about twice.
        if (i % 20 == 19)
            token[NAME_KEY] = "MEME TOKEN " + std::to_string(i - 7);
        token[DEV_ADDRESS_KEY] = "0xdev" + std::to_string(i / 2);
        all.push_back(make_token_record(token));
    }
    return all;
}

void bench_memory()
{
    constexpr std::size_t TOKENS = 200'000;
    malloc_trim(0);
    const std::size_t empty = mallinfo2().uordblks;
    const std::vector<TokenRecord> pooled = records(TOKENS);
    const std::size_t before = mallinfo2().uordblks;
    const double record_per_token = double(before - empty) / double(TOKENS);
    {
        PoolNameIndex index;
        index.reserve(MAX_POOL_TOKENS + pool_trim_margin(MAX_POOL_TOKENS) + 1);
        for (const TokenRecord& record : pooled)
            index.add(record);
        const double per_token = double(mallinfo2().uordblks - before) / double(TOKENS);
        std::printf("Memory of the name and creator index, %zu tokens (%zu entries), buckets "
                    "for the ceiling of %zu:\n  %.0f B per pooled token (goal <= 32 B); "
                    "beside its compact record of %.0f B: %.1f %% (bench-ingest gives the "
                    "whole pooled token)\n",
            TOKENS, index.entries(), MAX_POOL_TOKENS, per_token, record_per_token,
            100.0 * per_token / record_per_token);
        const double at_ceiling
            = double(mallinfo2().uordblks - before) / double(TOKENS) * double(MAX_POOL_TOKENS);
        std::printf("  at the ceiling about %.0f MB; the marks themselves are worked out when "
                    "shown and keep nothing\n",
            at_ceiling / 1e6);
    }
}

void bench_time()
{
    bench::RealisticTokens tokens(5);
    std::vector<nlohmann::json> batches;
    for (std::size_t i = 0; i < POOL; ++i)
        batches.push_back(nlohmann::json::array({ tokens.token(i) }));
    std::vector<nlohmann::json> updates;
    for (std::size_t i = 0; i < POOL; ++i)
        updates.push_back(nlohmann::json::array({ tokens.update(i) }));

    // The store's own cost, taking each new token and then an update of it.
    double store_new = 1e9;
    double store_update = 1e9;
    for (int run = 0; run < RUNS; ++run) {
        TokenStore store;
        auto copies = batches;
        auto start = Clock::now();
        for (auto& batch : copies)
            store.handle_new_tokens(std::move(batch), START);
        store_new = std::min(store_new, us_since(start, POOL));
        auto update_copies = updates;
        start = Clock::now();
        for (auto& batch : update_copies)
            store.handle_update_tokens(std::move(batch), START + 1);
        store_update = std::min(store_update, us_since(start, POOL));
    }

    const std::vector<TokenRecord> pooled = records(POOL);
    const double index_new = best_us(POOL, [&] {
        PoolNameIndex index;
        index.reserve(POOL);
        for (const TokenRecord& record : pooled)
            index.add(record);
        for (const TokenRecord& record : pooled)
            index.forget(record);
    });
    PoolNameIndex index;
    index.reserve(POOL);
    for (const TokenRecord& record : pooled)
        index.add(record);
    std::size_t sink = 0;
    const double counts = best_us(POOL, [&] {
        for (const TokenRecord& record : pooled)
            sink += index.counts(record).same_name.value_or(0);
    });
    const double marks = best_us(POOL, [&] {
        for (const TokenRecord& record : pooled)
            sink += token_marks(*record, index.counts(record)).size();
    });
    // An update pays one look per changed key at the conditions' keys.
    const nlohmann::json update = tokens.update(1);
    const double keys_read = best_us(POOL, [&] {
        for (std::size_t i = 0; i < POOL; ++i) {
            for (const auto& [key, value] : update.items())
                sink += mark_conditions_read(key) ? 1 : 0;
        }
    });

    std::printf("\nTime, a pool of %zu, best of %d runs (goal: under 2 us beside the store):\n",
        POOL, RUNS);
    std::printf("  the store: %.2f us per new token, %.2f us per update (%zu keys)\n", store_new,
        store_update, update.size());
    std::printf("  index a new token and forget it when it leaves: %.2f us (%.1f %% of the "
                "store's new token)\n",
        index_new, 100.0 * index_new / store_new);
    std::printf("  an update: %.3f us to see whether a condition reads its keys (%.1f %% of the "
                "store's update); the index is touched only when a name, symbol, creator or "
                "creation time is sent\n",
        keys_read, 100.0 * keys_read / store_update);
    std::printf("  where a token is shown or a pool condition judged: counts %.2f us, the marks "
                "with their counts %.2f us per token\n",
        counts, marks);
    std::printf("  nothing runs per second over the pool (checksum %zu)\n", sink % 10);
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::bench_memory();
    monitor::bench_time();
}
