// The token store at scale, each figure beside its goal or baseline from the
// same run: the resident memory per pooled token against its JSON text, the
// store's share of one core at the busiest real rate, and the cleanup of a
// large pool against a full scan of it. Prints its figures; it asserts
// nothing.

#include "realistic_tokens.h"
#include "resident_memory.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace monitor {
namespace {

using Seconds = std::chrono::duration<double>;
using bench::RealisticTokens;
constexpr double START = 1'765'000'000.0;
constexpr int RUNS = 5;  // the best of several runs: the machine is shared

// The busiest day on record: about 48,000 new tokens; about 40 updates a second.
constexpr double NEW_TOKENS_PER_SECOND = 48'000.0 / 86'400.0;
constexpr double UPDATES_PER_SECOND = 40.0;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

std::string message(const char* stream, nlohmann::json batch)
{
    return nlohmann::json { { "stream", stream }, { "d", std::move(batch) } }.dump();
}

template <typename Run>
double best_ms(Run run)
{
    double best = 1e9;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, 1e3 * seconds_since(start));
    }
    return best;
}

// A pool of realistic tokens taken through the stream path: parse, then
// move into the store. Every other token is finished (progress 1).
double fill_pool(TokenStore& store, std::size_t count, std::size_t& json_bytes)
{
    RealisticTokens tokens(7);
    double now = START;
    for (std::size_t first = 0; first < count; first += 10) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + 10; ++i) {
            nlohmann::json token = tokens.token(i);
            if (i % 2 == 0)
                token[PROGRESS_KEY] = 1;
            json_bytes += token.dump().size();
            batch.push_back(std::move(token));
        }
        nlohmann::json parsed = nlohmann::json::parse(message("new_tokens", std::move(batch)));
        store.handle_new_tokens(std::move(parsed.at("d")), now += 0.001);
    }
    return now;
}

// The removal rule as the cleanup applied it before it had an index: one
// pass over the whole pool, here only counting.
std::size_t expired_by_full_scan(const TokenStore& store, double now)
{
    static const nlohmann::json ABSENT = nullptr;
    std::size_t expired = 0;
    for (const auto& [address, record] : store.all_tokens_pool()) {
        if (!equals_one(field_or(*record, PROGRESS_KEY, ABSENT)))
            continue;
        const FieldValue last_updated = field_or(*record, LAST_UPDATED_KEY, ABSENT);
        const double age = last_updated.is_number() ? now - last_updated.number() : 0.0;
        expired += age > TOKEN_EXPIRATION_SECONDS ? 1 : 0;
    }
    return expired;
}

void print_memory(std::size_t pool, double json_per_token, double rss_per_token,
    double heap_per_token, double record_heap, double json_heap)
{
    std::printf("Memory, %zu pooled tokens of %.0f bytes of JSON on average (46 keys each):\n",
        pool, json_per_token);
    std::printf("  resident %.0f B/token = %.2f x its JSON (goal <= 1.4 x); heap in use %.0f "
                "B/token\n",
        rss_per_token, rss_per_token / json_per_token, heap_per_token);
    std::printf("  of which the compact record %.0f B (%.2f x) and the store's containers %.0f B; "
                "the same record as nlohmann::json %.0f B (%.2f x)\n",
        record_heap, record_heap / json_per_token, heap_per_token - record_heap, json_heap,
        json_heap / json_per_token);
    std::printf("  at the ceiling of %zu tokens: about %.0f MB resident\n", MAX_POOL_TOKENS,
        rss_per_token * double(MAX_POOL_TOKENS) / 1e6);
}

// Heap bytes per record of a sample, compact and, for comparison, as parsed JSON.
template <typename Make>
double sample_heap(const std::vector<std::string>& texts, Make make)
{
    const std::size_t before = mallinfo2().uordblks;
    const auto records = make(texts);
    return double(mallinfo2().uordblks - before) / double(texts.size());
}

void bench_pool()
{
    constexpr std::size_t POOL = 200'000;
    malloc_trim(0);
    const long rss_before = resident_kib();
    const std::size_t heap_before = mallinfo2().uordblks;
    TokenStore store;
    std::size_t json_bytes = 0;
    const double last = fill_pool(store, POOL, json_bytes);
    const double rss_per_token = 1024.0 * double(resident_kib() - rss_before) / double(POOL);
    const double heap_per_token = double(mallinfo2().uordblks - heap_before) / double(POOL);

    RealisticTokens tokens(7);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 10'000; ++i)
        texts.push_back(tokens.token(i).dump());
    const double record_heap = sample_heap(texts, [](const std::vector<std::string>& all) {
        std::vector<TokenRecord> records;
        for (const std::string& text : all)
            records.push_back(make_token_record(nlohmann::json::parse(text)));
        return records;
    });
    const double json_heap = sample_heap(texts, [](const std::vector<std::string>& all) {
        std::vector<std::shared_ptr<nlohmann::json>> records;
        for (const std::string& text : all)
            records.push_back(std::make_shared<nlohmann::json>(nlohmann::json::parse(text)));
        return records;
    });
    print_memory(POOL, double(json_bytes) / double(POOL), rss_per_token, heap_per_token,
        record_heap, json_heap);

    std::printf("\nCleanup of a %zu-token pool, %zu finished, best of %d runs:\n",
        store.all_tokens_pool().size(), POOL / 2, RUNS);
    const double quiet = last + 60.0;
    std::size_t removed = 0;
    const double indexed = best_ms([&] { removed += store.cleanup_token_pool(quiet); });
    std::size_t scanned = 0;
    const double full_scan = best_ms([&] { scanned += expired_by_full_scan(store, quiet); });
    std::printf("  nothing expired: %8.4f ms (goal <= 2 ms), full scan %8.2f ms  "
                "(removed %zu, scan found %zu)\n",
        indexed, full_scan, removed, scanned);

    const double late = START + TOKEN_EXPIRATION_SECONDS + 0.5 * (last - START) + 0.0005;
    const std::size_t expiring = expired_by_full_scan(store, late);
    const auto start = std::chrono::steady_clock::now();
    removed = store.cleanup_token_pool(late);
    const double some = 1e3 * seconds_since(start);
    std::printf(
        "  a quarter expired: %8.2f ms for %zu removed (%.2f us each; the scan found %zu)\n", some,
        removed, 1e3 * some / double(removed), expiring);

    // The other quarter, as the window runs it: in slices, the event loop
    // running in between.
    const double later = last + TOKEN_EXPIRATION_SECONDS + 1.0;
    const std::size_t expiring_later = expired_by_full_scan(store, later);
    std::size_t slices = 0;
    double longest = 0.0;
    double total = 0.0;
    store.begin_cleanup(later);
    for (bool more = true; more;) {
        const auto slice_start = std::chrono::steady_clock::now();
        more = store.cleanup_slice(CLEANUP_SLICE_TOKENS);
        const double slice = 1e3 * seconds_since(slice_start);
        longest = std::max(longest, slice);
        total += slice;
        ++slices;
    }
    removed = store.finish_cleanup();
    std::printf(
        "  the other quarter in slices of %zu tokens: %zu removed (the scan found %zu) in %zu "
        "slices, the longest %.2f ms (goal <= 100 ms, aim a few), %.2f ms in all; in one go "
        "above: %.2f ms\n",
        CLEANUP_SLICE_TOKENS, removed, expiring_later, slices, longest, total, some);
}

// Over the ceiling the store removes the tokens idle longest, read from its
// index by last_updated: the cost per removed token, beside one pass over
// the whole pool (what choosing them without the index would start with).
void bench_ceiling()
{
    constexpr std::size_t CEILING = 190'000;
    // As full as the store lets a pool grow between cleanups.
    const std::size_t POOL = CEILING + pool_trim_margin(CEILING);
    TokenStore store(CEILING);
    RealisticTokens tokens(3);
    for (std::size_t first = 0; first < POOL; first += 50) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < std::min(first + 50, POOL); ++i)
            batch.push_back(tokens.update(i));
        store.handle_update_tokens(std::move(batch), START + double(first));
    }
    auto start = std::chrono::steady_clock::now();
    const std::size_t scanned = expired_by_full_scan(store, START + double(POOL));
    const double scan = 1e3 * seconds_since(start);
    start = std::chrono::steady_clock::now();
    const std::size_t removed = store.cleanup_token_pool(START + double(POOL));
    const double ceiling = 1e3 * seconds_since(start);
    std::printf("  over the ceiling (%zu pool, ceiling %zu): %.2f ms for %zu idle longest removed "
                "(%.2f us each); one full scan of the pool %.2f ms (found %zu)\n",
        POOL, CEILING, ceiling, removed, 1e3 * ceiling / double(std::max<std::size_t>(removed, 1)),
        scan, scanned);
}

std::vector<nlohmann::json> parsed_batches(const std::vector<std::string>& messages)
{
    std::vector<nlohmann::json> batches;
    for (const std::string& text : messages)
        batches.push_back(std::move(nlohmann::json::parse(text).at("d")));
    return batches;
}

// Seconds per element of handing the already parsed batches to `handle`.
template <typename Handle>
double store_seconds_per_element(
    std::vector<nlohmann::json> batches, std::size_t elements, Handle handle)
{
    const auto start = std::chrono::steady_clock::now();
    double now = START;
    for (nlohmann::json& batch : batches)
        handle(std::move(batch), now += 0.01);
    return seconds_since(start) / double(elements);
}

std::vector<std::string> batched_messages(
    const char* stream, const std::vector<nlohmann::json>& elements, std::size_t per_batch)
{
    std::vector<std::string> messages;
    for (std::size_t first = 0; first < elements.size(); first += per_batch) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < std::min(first + per_batch, elements.size()); ++i)
            batch.push_back(elements[i]);
        messages.push_back(message(stream, std::move(batch)));
    }
    return messages;
}

// The best of RUNS of taking the new tokens into a fresh store and then
// handing it the updates: seconds per new token and per update.
struct StoreTimes {
    double per_new = 1e9;
    double per_update = 1e9;
};

StoreTimes time_store(const std::vector<std::string>& new_messages, std::size_t tokens,
    const std::vector<std::string>& update_messages, std::size_t updates)
{
    StoreTimes best;
    for (int run = 0; run < RUNS; ++run) {
        TokenStore store;
        best.per_new = std::min(best.per_new,
            store_seconds_per_element(
                parsed_batches(new_messages), tokens, [&](nlohmann::json batch, double now) {
                    store.handle_new_tokens(std::move(batch), now);
                }));
        best.per_update = std::min(best.per_update,
            store_seconds_per_element(
                parsed_batches(update_messages), updates, [&](nlohmann::json batch, double now) {
                    store.handle_update_tokens(std::move(batch), now);
                }));
    }
    return best;
}

double core_percent(double per_new, double per_update)
{
    return 100.0 * (NEW_TOKENS_PER_SECOND * per_new + UPDATES_PER_SECOND * per_update);
}

// The store's own time per new token and per update, parsing left out (it
// is the stream's), and from them its share of one core at the busiest rate.
// Updates come two ways: the keys that moved (15), and the whole record
// again with only its price changed, as the service also sends them.
void bench_ingest()
{
    constexpr std::size_t TOKENS = 20'000;
    constexpr std::size_t NEW_BATCH = 10;
    constexpr std::size_t UPDATE_BATCH = 50;
    constexpr std::size_t UPDATES = 100'000;
    RealisticTokens tokens(42);

    std::vector<nlohmann::json> new_tokens;
    for (std::size_t i = 0; i < TOKENS; ++i)
        new_tokens.push_back(tokens.token(i));
    const auto new_messages
        = batched_messages("w3w@pulse-rank@56_new_tokens", new_tokens, NEW_BATCH);

    // Updates of tokens picked evenly from all 20,000: records cold in the cache.
    std::mt19937_64 random(9);
    std::uniform_int_distribution<std::size_t> known(0, TOKENS - 1);
    std::vector<nlohmann::json> partial;
    std::vector<nlohmann::json> full;
    std::vector<nlohmann::json> unchanged;
    std::size_t full_bytes = 0;
    for (std::size_t u = 0; u < UPDATES; ++u) {
        const std::size_t index = known(random);
        partial.push_back(tokens.update(index));
        unchanged.push_back(new_tokens[index]);
        nlohmann::json record = new_tokens[index];
        record["price"] = bench::price_text(0.00001 * (1.0 + double(u % 1000) / 1000.0));
        full_bytes += record.dump().size();
        full.push_back(std::move(record));
    }
    const char* updates = "w3w@pulse-rank@56_update_tokens";
    const StoreTimes partial_times = time_store(
        new_messages, TOKENS, batched_messages(updates, partial, UPDATE_BATCH), UPDATES);
    const StoreTimes full_times
        = time_store(new_messages, TOKENS, batched_messages(updates, full, UPDATE_BATCH), UPDATES);
    const auto unchanged_messages = batched_messages(updates, unchanged, UPDATE_BATCH);
    const StoreTimes unchanged_times
        = time_store(new_messages, TOKENS, unchanged_messages, UPDATES);
    // The store is handed the parsed batch and frees it: a share of the
    // figures above that is the parse tree's, not the record's.
    double per_free = 1e9;
    for (int run = 0; run < RUNS; ++run)
        per_free = std::min(per_free,
            store_seconds_per_element(
                parsed_batches(unchanged_messages), UPDATES, [](nlohmann::json, double) {}));
    const double per_new
        = std::min({ partial_times.per_new, full_times.per_new, unchanged_times.per_new });

    std::printf("\nStore time, parsing left out, best of %d runs, a pool of %zu:\n", RUNS, TOKENS);
    std::printf(
        "  %7.2f us per new token (the baseline: taking the record whole)\n", 1e6 * per_new);
    std::printf(
        "  %7.2f us per partial update (15 changed keys)\n", 1e6 * partial_times.per_update);
    std::printf("  %7.2f us per full-record update (%zu keys, %.0f bytes, the price changed): "
                "%.2f x a new token\n",
        1e6 * full_times.per_update, new_tokens.front().size(),
        double(full_bytes) / double(UPDATES), full_times.per_update / per_new);
    std::printf("  %7.2f us per full-record update with nothing changed, of which %.2f us free "
                "the parsed update\n",
        1e6 * unchanged_times.per_update, 1e6 * per_free);
    std::printf("  at the busiest rate (%.2f new tokens and %.0f updates a second), of one core:\n",
        NEW_TOKENS_PER_SECOND, UPDATES_PER_SECOND);
    std::printf("    partial updates %.4f %%, full-record updates %.4f %% (goal <= 0.1 %%); "
                "were every update taken as new: %.4f %%\n",
        core_percent(per_new, partial_times.per_update),
        core_percent(per_new, full_times.per_update), core_percent(per_new, per_new));
}

}  // namespace
}  // namespace monitor

int main()
{
    // Memory first, before other stores have shaped the heap.
    monitor::bench_pool();
    monitor::bench_ceiling();
    monitor::bench_ingest();
    return 0;
}
