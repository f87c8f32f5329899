// What the risk marks cost: the name and creator index and the marks per new
// token and per update, each beside the store's own cost for the same token
// in the same run, and the index's memory per pooled token beside the
// pooled token's. Then the same with large groups: a pool at the ceiling
// sharing fifty names and one creator of 20,000 tokens, the index beside the
// ones it replaced (ranked trees; before them, whole groups scanned) and the
// store beside a store of the same size whose names and creators are all
// distinct; the flat table beside the hand-made open-addressing table it
// replaced. Prints its figures; it asserts nothing.

#include "list_pool_name_index.h"
#include "probed_pool_name_index.h"
#include "ranked_pool_name_index.h"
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

// Heap in use, the blocks the allocator maps on their own (a large table) included.
std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What an index of the first `count` tokens holds beyond the records, per
// token, its tables sized for the ceiling as the store sizes them.
template <typename Index>
double index_bytes_per_token(const std::vector<TokenRecord>& pooled, std::size_t count)
{
    malloc_trim(0);
    const std::size_t before = heap_in_use();
    Index index;
    index.reserve(MAX_POOL_TOKENS + pool_trim_margin(MAX_POOL_TOKENS) + 1);
    for (std::size_t i = 0; i < count; ++i)
        index.add(pooled[i]);
    return double(heap_in_use() - before) / double(count);
}

void bench_memory()
{
    constexpr std::size_t TOKENS = 200'000;
    malloc_trim(0);
    const std::size_t empty = heap_in_use();
    const std::vector<TokenRecord> pooled = records(MAX_POOL_TOKENS);
    const double record_per_token = double(heap_in_use() - empty) / double(MAX_POOL_TOKENS);
    std::size_t entries = 0;
    {
        PoolNameIndex index;
        for (std::size_t i = 0; i < TOKENS; ++i)
            index.add(pooled[i]);
        entries = index.entries();
    }
    const double flat = index_bytes_per_token<PoolNameIndex>(pooled, TOKENS);
    const double flat_ceiling = index_bytes_per_token<PoolNameIndex>(pooled, MAX_POOL_TOKENS);
    std::printf("Memory of the name and creator index, %zu tokens (%zu entries), tables "
                "for the ceiling of %zu:\n  %.0f B per pooled token (goal <= 32 B); "
                "beside its compact record of %.0f B: %.1f %% (bench-ingest gives the "
                "whole pooled token)\n",
        TOKENS, entries, MAX_POOL_TOKENS, flat, record_per_token, 100.0 * flat / record_per_token);
    std::printf("  at the ceiling %.0f B per pooled token, %.0f MB; the marks themselves "
                "are worked out when shown and keep nothing\n",
        flat_ceiling, flat_ceiling * double(MAX_POOL_TOKENS) / 1e6);
    const double probed = index_bytes_per_token<bench::ProbedPoolNameIndex>(pooled, TOKENS);
    const double probed_ceiling
        = index_bytes_per_token<bench::ProbedPoolNameIndex>(pooled, MAX_POOL_TOKENS);
    std::printf("  the hand-made open-addressing table it replaced: %.0f B per pooled token, "
                "%.0f B at the ceiling (flat/hand-made %.2fx, %.2fx)\n",
        probed, probed_ceiling, flat / probed, flat_ceiling / probed_ceiling);
    const double ranked = index_bytes_per_token<bench::RankedPoolNameIndex>(pooled, TOKENS);
    const double ranked_ceiling
        = index_bytes_per_token<bench::RankedPoolNameIndex>(pooled, MAX_POOL_TOKENS);
    std::printf("  the index before it (ranked trees): %.0f B per pooled token, %.0f B at the "
                "ceiling (ranked/flat %.2fx, %.2fx)\n",
        ranked, ranked_ceiling, ranked / flat, ranked_ceiling / flat_ceiling);
    std::printf("  and before them (hash multimaps, no ranks): %.0f B per pooled token\n",
        index_bytes_per_token<bench::ListPoolNameIndex>(pooled, TOKENS));
}

struct UsualCosts {
    double new_token = 0.0;  // index it and forget it when it leaves
    double counts = 0.0;
};

template <typename Index>
UsualCosts usual_costs(const std::vector<TokenRecord>& pooled, std::size_t& sink)
{
    UsualCosts costs;
    costs.new_token = best_us(pooled.size(), [&] {
        Index index;
        index.reserve(pooled.size());
        for (const TokenRecord& record : pooled)
            index.add(record);
        for (const TokenRecord& record : pooled)
            index.forget(record);
    });
    Index index;
    index.reserve(pooled.size());
    for (const TokenRecord& record : pooled)
        index.add(record);
    costs.counts = best_us(pooled.size(), [&] {
        for (const TokenRecord& record : pooled)
            sink += index.counts(record).same_name.value_or(0);
    });
    return costs;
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
    std::size_t sink = 0;
    const UsualCosts flat = usual_costs<PoolNameIndex>(pooled, sink);
    const UsualCosts probed = usual_costs<bench::ProbedPoolNameIndex>(pooled, sink);
    const UsualCosts ranked = usual_costs<bench::RankedPoolNameIndex>(pooled, sink);
    const double index_new = flat.new_token;
    const double counts = flat.counts;
    PoolNameIndex index;
    index.reserve(POOL);
    for (const TokenRecord& record : pooled)
        index.add(record);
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
    std::printf("  the hand-made table it replaced: a new token and its leave %.2f us "
                "(hand-made/flat %.2fx), counts %.2f us (%.2fx)\n",
        probed.new_token, probed.new_token / flat.new_token, probed.counts,
        probed.counts / flat.counts);
    std::printf("  the ranked trees before it: a new token and its leave %.2f us (ranked/flat "
                "%.2fx), counts %.2f us (%.2fx)\n",
        ranked.new_token, ranked.new_token / flat.new_token, ranked.counts,
        ranked.counts / flat.counts);
    std::printf("  nothing runs per second over the pool (checksum %zu)\n", sink % 10);
}

// Large groups: token i is named after i % 50 with a symbol of its own
// group of fifty, the first 20,000 share a creator and the rest come in
// pairs; creation times rise with i, so an arrival is the latest of its
// groups, as on the stream.
constexpr std::size_t LARGE_POOL = MAX_POOL_TOKENS;
constexpr std::size_t SHARED_NAMES = 50;
constexpr std::size_t CREATOR_GROUP = 20'000;
constexpr std::size_t SAMPLES = 2'000;
constexpr std::size_t INDEX_SAMPLES = 400;  // the scanned index takes milliseconds each

nlohmann::json grouped(nlohmann::json token, std::size_t i, bool shared)
{
    if (!shared)
        return token;
    token[NAME_KEY] = "Meme Token " + std::to_string(i % SHARED_NAMES);
    token[SYMBOL_KEY] = "MEME" + std::to_string((i / SHARED_NAMES) % SHARED_NAMES);
    token[DEV_ADDRESS_KEY]
        = i < CREATOR_GROUP ? std::string("0xdev") : "0xdev" + std::to_string(i / 2);
    return token;
}

std::vector<TokenRecord> grouped_records(std::size_t first, std::size_t count)
{
    bench::RealisticTokens tokens(13);
    std::vector<TokenRecord> all;
    all.reserve(count);
    for (std::size_t i = first; i < first + count; ++i)
        all.push_back(make_token_record(grouped(tokens.token(i), i, true)));
    return all;
}

struct IndexCosts {
    double arrival = 0.0;  // add the latest token, count it, see who comes later, forget it
    double counts = 0.0;  // counts of a pooled token anywhere in its groups
    double leave = 0.0;  // forget a pooled token with the counts that fell, add it back
    double same_update = 0.0;  // what a whole-record update with the same names costs
    double earliest_leave = 0.0;  // forget the earliest with the counts that fell, add it back
};

template <typename Index>
IndexCosts index_costs(
    const std::vector<TokenRecord>& pooled, const std::vector<TokenRecord>& arrivals)
{
    Index index;
    index.reserve(pooled.size() + arrivals.size());
    for (const TokenRecord& record : pooled)
        index.add(record);
    std::vector<const TokenRecord*> moved;
    std::size_t sink = 0;
    IndexCosts costs;
    const std::size_t arriving = std::min(arrivals.size(), INDEX_SAMPLES);
    costs.arrival = best_us(arriving, [&] {
        for (std::size_t i = 0; i < arriving; ++i) {
            const TokenRecord& record = arrivals[i];
            index.add(record);
            sink += index.counts(record).same_name.value_or(0);
            index.later_tokens(record, moved);
            moved.clear();
        }
        for (std::size_t i = 0; i < arriving; ++i)
            index.forget(arrivals[i]);
    });
    const std::size_t step = pooled.size() / INDEX_SAMPLES;
    costs.counts = best_us(INDEX_SAMPLES, [&] {
        for (std::size_t i = 0; i < pooled.size(); i += step)
            sink += index.counts(pooled[i]).same_creator.value_or(0);
    });
    // The latest of their groups: what leaves is mostly old, but its later
    // tokens are then every one of the group, a cost both pay alike.
    costs.leave = best_us(INDEX_SAMPLES, [&] {
        for (std::size_t i = pooled.size() - INDEX_SAMPLES; i < pooled.size(); ++i) {
            index.forget(pooled[i], &moved);
            moved.clear();
            index.add(pooled[i]);
        }
    });
    costs.same_update = best_us(INDEX_SAMPLES, [&] {
        for (std::size_t i = 0; i < pooled.size(); i += step) {
            if constexpr (requires { index.refile(pooled[i], PoolNameIndex::Filing {}, &moved); }) {
                const auto filed = PoolNameIndex::filing_of(pooled[i]);
                sink += index.refile(pooled[i], filed, &moved) ? 1 : 0;
            } else {
                index.forget(pooled[i], &moved);
                index.add(pooled[i]);
                index.later_tokens(pooled[i], moved);
            }
            sink += moved.size();
            moved.clear();
        }
    });
    // What mostly leaves: the oldest, at the front of its groups.
    costs.earliest_leave = best_us(INDEX_SAMPLES, [&] {
        for (std::size_t i = 0; i < INDEX_SAMPLES; ++i) {
            index.forget(pooled[i], &moved);
            moved.clear();
            index.add(pooled[i]);
        }
    });
    if (sink == 42)
        std::printf(" ");
    return costs;
}

struct StoreCosts {
    double arrival = 0.0;
    double update = 0.0;
    double whole_update = 0.0;
};

// A store filled to `LARGE_POOL`, its rule reading both counts, then the
// cost of further arrivals, of ordinary updates and of whole records sent
// again unchanged in name.
StoreCosts store_costs(bool shared)
{
    bench::RealisticTokens tokens(17);
    TokenStore store;
    TokenRule rule;
    rule.excludes_copycats = true;
    rule.max_same_creator = 3;
    store.set_rule(rule);
    for (std::size_t i = 0; i < LARGE_POOL - SAMPLES; ++i)
        store.handle_new_tokens(
            nlohmann::json::array({ grouped(tokens.token(i), i, shared) }), START);
    std::vector<nlohmann::json> arrivals;
    for (std::size_t i = LARGE_POOL - SAMPLES; i < LARGE_POOL; ++i)
        arrivals.push_back(nlohmann::json::array({ grouped(tokens.token(i), i, shared) }));
    std::vector<nlohmann::json> updates;
    std::vector<nlohmann::json> wholes;
    const std::size_t step = LARGE_POOL / SAMPLES;
    for (std::size_t i = 0; i < LARGE_POOL - SAMPLES; i += step) {
        updates.push_back(nlohmann::json::array({ tokens.update(i) }));
        wholes.push_back(nlohmann::json::array({ grouped(tokens.token(i), i, shared) }));
    }
    StoreCosts costs;
    auto start = Clock::now();
    for (auto& batch : arrivals)
        store.handle_new_tokens(std::move(batch), START + 1);
    costs.arrival = us_since(start, SAMPLES);
    start = Clock::now();
    for (auto& batch : updates)
        store.handle_update_tokens(std::move(batch), START + 2);
    costs.update = us_since(start, updates.size());
    start = Clock::now();
    for (auto& batch : wholes)
        store.handle_update_tokens(std::move(batch), START + 3);
    costs.whole_update = us_since(start, wholes.size());
    return costs;
}

void bench_large_groups()
{
    const std::vector<TokenRecord> pooled = grouped_records(0, LARGE_POOL - SAMPLES);
    const std::vector<TokenRecord> arrivals = grouped_records(LARGE_POOL - SAMPLES, SAMPLES);
    const IndexCosts flat = index_costs<PoolNameIndex>(pooled, arrivals);
    const IndexCosts probed = index_costs<bench::ProbedPoolNameIndex>(pooled, arrivals);
    const IndexCosts ranked = index_costs<bench::RankedPoolNameIndex>(pooled, arrivals);
    const IndexCosts scanned = index_costs<bench::ListPoolNameIndex>(pooled, arrivals);
    std::printf("\nLarge groups: %zu pooled tokens sharing %zu names and %zu symbols (groups of "
                "%zu), one creator of %zu; per token, best of %d runs:\n",
        pooled.size(), SHARED_NAMES, SHARED_NAMES, pooled.size() / SHARED_NAMES, CREATOR_GROUP,
        RUNS);
    std::printf("  %-58s %10s %10s %10s %10s %12s %12s\n", "", "flat", "hand-made", "ranked",
        "scanned", "flat/hand", "ranked/flat");
    const auto row = [](const char* what, const double now, double hand, double was, double then) {
        std::printf("  %-58s %7.2f us %7.2f us %7.2f us %7.2f us %11.2fx %11.2fx\n", what, now,
            hand, was, then, now / hand, was / now);
    };
    row("an arrival: add, count, later tokens (then forget)", flat.arrival, probed.arrival,
        ranked.arrival, scanned.arrival);
    row("counts of a pooled token", flat.counts, probed.counts, ranked.counts, scanned.counts);
    row("the latest leaves (counts that fell) and comes back", flat.leave, probed.leave,
        ranked.leave, scanned.leave);
    row("a whole record again, same names (scanned: forget, add)", flat.same_update,
        probed.same_update, ranked.same_update, scanned.same_update);
    row("the earliest leaves and comes back (scanned: the same)", flat.earliest_leave,
        probed.earliest_leave, ranked.earliest_leave, scanned.earliest_leave);

    // Names as they mostly are: one in twenty a copy, creators in pairs.
    const std::vector<TokenRecord> usual = records(POOL);
    const std::vector<TokenRecord> usual_pooled(usual.begin(), usual.end() - INDEX_SAMPLES);
    const std::vector<TokenRecord> usual_arrivals(usual.end() - INDEX_SAMPLES, usual.end());
    const IndexCosts flat_usual = index_costs<PoolNameIndex>(usual_pooled, usual_arrivals);
    const IndexCosts probed_usual
        = index_costs<bench::ProbedPoolNameIndex>(usual_pooled, usual_arrivals);
    const IndexCosts ranked_usual
        = index_costs<bench::RankedPoolNameIndex>(usual_pooled, usual_arrivals);
    const IndexCosts scanned_usual
        = index_costs<bench::ListPoolNameIndex>(usual_pooled, usual_arrivals);
    std::printf("  the same with %zu tokens of mostly distinct names:\n", usual_pooled.size());
    row("an arrival", flat_usual.arrival, probed_usual.arrival, ranked_usual.arrival,
        scanned_usual.arrival);
    row("counts of a pooled token", flat_usual.counts, probed_usual.counts, ranked_usual.counts,
        scanned_usual.counts);
    row("a leave and a return", flat_usual.leave, probed_usual.leave, ranked_usual.leave,
        scanned_usual.leave);
    row("a whole record again, same names", flat_usual.same_update, probed_usual.same_update,
        ranked_usual.same_update, scanned_usual.same_update);
    row("the earliest leaves and comes back", flat_usual.earliest_leave,
        probed_usual.earliest_leave, ranked_usual.earliest_leave, scanned_usual.earliest_leave);

    const StoreCosts distinct = store_costs(false);
    const StoreCosts large = store_costs(true);
    std::printf("\nThe store at %zu tokens, its rule reading both counts, per token; beside the "
                "same store whose names and creators are all distinct:\n",
        LARGE_POOL);
    std::printf("  %-58s %10s %10s %15s\n", "", "groups", "distinct", "groups/distinct");
    const auto store_row = [](const char* what, double grouped_us, double distinct_us) {
        std::printf("  %-58s %8.2f us %8.2f us %14.2fx\n", what, grouped_us, distinct_us,
            grouped_us / distinct_us);
    };
    store_row("a new token", large.arrival, distinct.arrival);
    store_row("an update (the keys that moved)", large.update, distinct.update);
    store_row("a whole record again, same names", large.whole_update, distinct.whole_update);
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::bench_memory();
    monitor::bench_time();
    monitor::bench_large_groups();
}
