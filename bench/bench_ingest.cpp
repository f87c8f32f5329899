// The token store at scale, each figure beside its baseline from the same run:
// ingest against parsing alone, the cleanup against a full scan of the pool,
// and the resident memory per pooled token against its JSON text. Prints its
// figures; it asserts nothing.

#include "realistic_tokens.h"
#include "resident_memory.h"
#include "tokens/record_blocks.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace monitor {
namespace {

using Seconds = std::chrono::duration<double>;
using bench::RealisticTokens;
constexpr double START = 1'765'000'000.0;
constexpr int RUNS = 5;  // the best of several runs: the machine is shared

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The general heap's bytes in use, and the record blocks', which are cut
// from chunks apart from it.
std::size_t heap_in_use()
{
    return mallinfo2().uordblks + record_block_bytes_in_use();
}

std::string message(const char* stream, nlohmann::json batch)
{
    return nlohmann::json { { "stream", stream }, { "d", std::move(batch) } }.dump();
}

using Handle = std::function<void(nlohmann::json, double)>;
using Messages = std::span<const std::string>;

// Parses each message and hands its "d" over, as the stream router does.
double feed(Messages messages, const Handle& handle, double& now)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : messages) {
        nlohmann::json parsed = nlohmann::json::parse(text);
        handle(std::move(parsed.at("d")), now += 0.01);
    }
    return seconds_since(start);
}

void keep_nothing(nlohmann::json batch, double)
{
    if (!batch.is_array())
        std::abort();
}

struct IngestTimes {
    double parse = 0.0;  // parse, then drop the message
    double parse_kept = 0.0;  // parse, then keep the batch
    double ingest = 0.0;  // parse, then hand the batch to the store
};

// The best time of each chunk over several passes, per figure: a stall of
// the shared machine during one chunk of one pass costs that chunk only.
struct BestChunks {
    std::vector<IngestTimes> chunks;

    IngestTimes total() const
    {
        IngestTimes sum;
        for (const IngestTimes& chunk : chunks) {
            sum.parse += chunk.parse;
            sum.parse_kept += chunk.parse_kept;
            sum.ingest += chunk.ingest;
        }
        return sum;
    }
};

// One pass over the messages, a chunk at a time: each chunk goes to the
// store, is parsed alone, and is parsed with its batches kept (what the
// parser costs without the freeing that a dropped message adds and a stored
// one defers). The three run back to back because this machine's speed
// drifts by tens of percent from one second to the next: timed in passes of
// their own, a baseline and its store run could catch different speeds (a
// ratio above 1 has been seen). Each of the three goes first in a third of
// the chunks, so none of them is the one that always finds the chunk's text
// cold.
void interleaved_pass(
    const std::vector<std::string>& messages, const Handle& handle, BestChunks& best)
{
    constexpr std::size_t CHUNK = 20;
    constexpr double NONE = 1e9;
    best.chunks.resize((messages.size() + CHUNK - 1) / CHUNK, IngestTimes { NONE, NONE, NONE });
    double now = START;
    double baseline_now = START;
    const auto keep_best
        = [](double& best_time, double time) { best_time = std::min(best_time, time); };
    for (std::size_t index = 0; index < best.chunks.size(); ++index) {
        IngestTimes& chunk_best = best.chunks[index];
        const std::size_t first = index * CHUNK;
        const Messages chunk
            = Messages(messages).subspan(first, std::min(CHUNK, messages.size() - first));
        const auto ingest = [&] { keep_best(chunk_best.ingest, feed(chunk, handle, now)); };
        const auto parse
            = [&] { keep_best(chunk_best.parse, feed(chunk, keep_nothing, baseline_now)); };
        const auto parse_kept = [&] {
            std::vector<nlohmann::json> kept;
            kept.reserve(chunk.size());
            keep_best(chunk_best.parse_kept,
                feed(
                    chunk, [&](nlohmann::json d, double) { kept.push_back(std::move(d)); },
                    baseline_now));
        };
        const std::array<std::function<void()>, 3> steps { ingest, parse, parse_kept };
        for (std::size_t step = 0; step < steps.size(); ++step)
            steps[(index + step) % steps.size()]();
    }
}

void print_ingest(const char* label, const IngestTimes& times, std::size_t records)
{
    const auto per_record = [&](double seconds) { return 1e6 * seconds / double(records); };
    std::printf("  %-32s parse only %6.2f us/rec, with store %6.2f us/rec: ratio %.2f "
                "(goal >= 0.80); against parsing that keeps the batch (%6.2f us/rec) %.2f\n",
        label, per_record(times.parse), per_record(times.ingest), times.parse / times.ingest,
        per_record(times.parse_kept), times.parse_kept / times.ingest);
}

void bench_ingest()
{
    constexpr std::size_t NEW_BATCH = 10;
    constexpr std::size_t TOKENS = 20'000;
    constexpr std::size_t UPDATE_BATCH = 50;
    constexpr std::size_t UPDATE_MESSAGES = 2'000;
    RealisticTokens tokens(42);

    std::vector<std::string> new_messages;
    std::size_t new_bytes = 0;
    for (std::size_t first = 0; first < TOKENS; first += NEW_BATCH) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + NEW_BATCH; ++i)
            batch.push_back(tokens.token(i));
        new_bytes
            += new_messages.emplace_back(message("w3w@pulse-rank@56_new_tokens", batch)).size();
    }
    // Updates of tokens picked evenly from all 20 000 (records cold in the
    // cache), and of the 1 000 most recent ones (an active market's share).
    std::size_t update_bytes = 0;
    const auto updates_of = [&](std::size_t first_known) {
        std::vector<std::string> messages;
        std::mt19937_64 random(9);
        std::uniform_int_distribution<std::size_t> known(first_known, TOKENS - 1);
        update_bytes = 0;
        for (std::size_t m = 0; m < UPDATE_MESSAGES; ++m) {
            nlohmann::json batch = nlohmann::json::array();
            for (std::size_t i = 0; i < UPDATE_BATCH; ++i)
                batch.push_back(tokens.update(known(random)));
            update_bytes
                += messages.emplace_back(message("w3w@pulse-rank@56_update_tokens", batch)).size();
        }
        return messages;
    };
    const std::vector<std::string> spread_updates = updates_of(0);
    const std::vector<std::string> active_updates = updates_of(TOKENS - 1'000);

    BestChunks fresh, spread, active;
    TokenStore updated;
    double now = START;
    feed(
        new_messages,
        [&](nlohmann::json d, double at) { updated.handle_new_tokens(std::move(d), at); }, now);
    const Handle update
        = [&](nlohmann::json d, double at) { updated.handle_update_tokens(std::move(d), at); };
    for (int run = 0; run < RUNS; ++run) {
        {
            TokenStore store;
            interleaved_pass(
                new_messages,
                [&](nlohmann::json d, double at) { store.handle_new_tokens(std::move(d), at); },
                fresh);
        }
        interleaved_pass(spread_updates, update, spread);
        interleaved_pass(active_updates, update, active);
    }
    const std::size_t updates = UPDATE_MESSAGES * UPDATE_BATCH;
    std::printf("\nIngest, %zu-key records of %zu bytes on average, updates of %zu bytes with 15 "
                "changed keys; store and parsing timed in turn, 20 messages at a time, the best "
                "of %d runs for each:\n",
        tokens.token(0).size() + 3, new_bytes / TOKENS, update_bytes / updates, RUNS);
    print_ingest("new tokens (10/msg)", fresh.total(), TOKENS);
    print_ingest("updates, 20000 tokens (50/msg)", spread.total(), updates);
    print_ingest("updates, 1000 tokens (50/msg)", active.total(), updates);
}

// The removal rule as the cleanup applied it before it had an index: one
// pass over the whole pool, here only counting.
std::size_t expired_by_full_scan(const TokenStore& store, double now)
{
    static const nlohmann::json ABSENT = nullptr;
    std::size_t expired = 0;
    for (const auto& [address, record] : store.all_tokens_pool()) {
        if (!equals_one(field_or(*record, "progress", ABSENT)))
            continue;
        const FieldValue last_updated = field_or(*record, "last_updated", ABSENT);
        const double age = last_updated.is_number() ? now - last_updated.number() : 0.0;
        expired += age > TOKEN_EXPIRATION_SECONDS ? 1 : 0;
    }
    return expired;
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
                token["progress"] = 1;
            json_bytes += token.dump().size();
            batch.push_back(std::move(token));
        }
        nlohmann::json parsed = nlohmann::json::parse(message("new_tokens", std::move(batch)));
        store.handle_new_tokens(std::move(parsed.at("d")), now += 0.001);
    }
    return now;
}

void bench_pool()
{
    constexpr std::size_t POOL = 200'000;
    malloc_trim(0);
    const long rss_before = resident_kib();
    const std::size_t heap_before = heap_in_use();
    TokenStore store;
    std::size_t json_bytes = 0;
    const double last = fill_pool(store, POOL, json_bytes);
    const double rss_per_token = 1024.0 * double(resident_kib() - rss_before) / double(POOL);
    const double heap_per_token = double(heap_in_use() - heap_before) / double(POOL);
    const double json_per_token = double(json_bytes) / double(POOL);

    // The records alone, compact and, for comparison, as parsed JSON.
    const std::size_t SAMPLE = 10'000;
    RealisticTokens tokens(7);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < SAMPLE; ++i)
        texts.push_back(tokens.token(i).dump());
    const auto heap_of = [&](auto make) {
        const std::size_t before = heap_in_use();
        auto records = make();
        return double(heap_in_use() - before) / double(SAMPLE);
    };
    const double compact_heap = heap_of([&] {
        std::vector<std::shared_ptr<CompactRecord>> records;
        for (const std::string& text : texts)
            records.push_back(std::make_shared<CompactRecord>(nlohmann::json::parse(text), 5));
        return records;
    });
    const double json_heap = heap_of([&] {
        std::vector<std::shared_ptr<nlohmann::json>> records;
        for (const std::string& text : texts)
            records.push_back(std::make_shared<nlohmann::json>(nlohmann::json::parse(text)));
        return records;
    });

    std::printf(
        "Memory, %zu pooled tokens of %.0f bytes of JSON on average:\n", POOL, json_per_token);
    std::printf("  resident %.0f B/token = %.2f x its JSON (goal <= 1.5 x); heap in use %.0f "
                "B/token\n",
        rss_per_token, rss_per_token / json_per_token, heap_per_token);
    std::printf("  of which the compact record %.0f B (%.2f x) and the store's containers %.0f B; "
                "the same record as nlohmann::json %.0f B (%.2f x)\n",
        compact_heap, compact_heap / json_per_token, heap_per_token - compact_heap, json_heap,
        json_heap / json_per_token);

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
    const double scan_late = best_ms([&] { expired_by_full_scan(store, late); });
    auto start = std::chrono::steady_clock::now();
    removed = store.cleanup_token_pool(late);
    const double some = 1e3 * seconds_since(start);
    std::printf("  a quarter expired: %8.2f ms for %zu removed (%.2f us each); the full scan "
                "alone %.2f ms (found %zu)\n",
        some, removed, 1e3 * some / double(removed), scan_late, expiring);
}

// Over the ceiling the cleanup makes one selection pass over the pool.
void bench_ceiling()
{
    constexpr std::size_t POOL = 200'000;
    constexpr std::size_t CEILING = 190'000;
    TokenStore store(CEILING);
    RealisticTokens tokens(3);
    for (std::size_t first = 0; first < POOL; first += 50) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + 50; ++i)
            batch.push_back(tokens.update(i));
        store.handle_update_tokens(std::move(batch), START + double(first));
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t removed = store.cleanup_token_pool(START + double(POOL));
    std::printf("  over the ceiling (%zu pool, ceiling %zu): %8.2f ms, removed %zu idle longest\n",
        POOL, CEILING, 1e3 * seconds_since(start), removed);
}

}  // namespace
}  // namespace monitor

int main()
{
    // Memory first: the records' block chunks outlive the stores of the other
    // figures and would be reused here, hiding what the pool costs.
    monitor::bench_pool();
    monitor::bench_ceiling();
    monitor::bench_ingest();
    return 0;
}
