// Ingest cost of the token store: one JSON parse per message plus the store
// operation, as the stream client does it, and the cleanup of a large pool.
// Prints its figures; it asserts nothing.

#include "tokens/token_store.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace monitor {
namespace {

using Seconds = std::chrono::duration<double>;
constexpr double START = 1'700'000'000.0;

std::string address_of(std::size_t index)
{
    char text[43];
    std::snprintf(text, sizeof text, "0x%040zx", index * 2654435761u + 17);
    return text;
}

// A record shaped like the service's: about thirty keys, numbers as integers,
// reals and numeric strings, a nested socials object.
nlohmann::json token_record(std::size_t index, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> holders(0, 3000);
    std::uniform_int_distribution<int> trades(0, 8000);
    const int count = trades(random);
    const int buys = count / 2 + holders(random) % 200;
    return {
        { "contractAddress", address_of(index) },
        { "chainId", "56" },
        { "name", "Token " + std::to_string(index) },
        { "symbol", "TK" + std::to_string(index % 10000) },
        { "icon", "/images/web3-data/public/token/logos/" + std::to_string(index) + ".png" },
        { "createTime", 1'700'000'000'000LL + static_cast<long long>(index) * 1000 },
        { "exclusive", index % 3 == 0 ? 1 : 0 },
        { "progress", fraction(random) },
        { "holders", holders(random) },
        { "liquidity", std::to_string(1000.0 + 20000.0 * fraction(random)) },
        { "marketCap", 5000.0 + 600000.0 * fraction(random) },
        { "price", 0.00001 * (1.0 + fraction(random)) },
        { "priceChange24h", std::to_string(fraction(random) * 100.0 - 50.0) },
        { "volume", 100000.0 * fraction(random) },
        { "count", count },
        { "countBuy", buys },
        { "countSell", count - buys / 2 },
        { "holdersTop10Percent", 0.6 * fraction(random) },
        { "holdersInsiderPercent", 0.15 * fraction(random) },
        { "holdersSniperPercent", 0.15 * fraction(random) },
        { "holdersDevPercent", 0.05 * fraction(random) },
        { "devAddress", address_of(index + 1'000'000) },
        { "totalSupply", "1000000000" },
        { "decimals", 18 },
        { "launchTime", 1'700'000'000'000LL },
        { "migrateStatus", 0 },
        { "protocol", 1001 },
        { "socials",
            { { "website", index % 4 == 0 ? "https://example.org" : "" },
                { "twitter", index % 5 == 0 ? "https://x.com/t" : "" }, { "telegram", nullptr } } },
    };
}

nlohmann::json update_record(std::size_t index, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> step(0, 40);
    return {
        { "contractAddress", address_of(index) },
        { "price", 0.00001 * (1.0 + fraction(random)) },
        { "marketCap", 5000.0 + 600000.0 * fraction(random) },
        { "liquidity", std::to_string(1000.0 + 20000.0 * fraction(random)) },
        { "holders", 100 + step(random) * 20 },
        { "count", 1000 + step(random) * 100 },
        { "countBuy", 600 + step(random) * 10 },
        { "countSell", 400 + step(random) * 5 },
        { "progress", 0.9 * fraction(random) },
        { "holdersTop10Percent", 0.6 * fraction(random) },
        { "volume", 100000.0 * fraction(random) },
    };
}

std::string message(const char* stream, nlohmann::json batch)
{
    return nlohmann::json { { "stream", stream }, { "d", std::move(batch) } }.dump();
}

struct Run {
    double seconds = 0.0;
    double store_seconds = 0.0;  // the share spent in the store operation
    std::size_t messages = 0;
    std::size_t records = 0;
    std::size_t bytes = 0;
};

void report(const char* label, const Run& run)
{
    std::printf(
        "%-42s %6zu msgs %7zu recs  %7.1f us/msg  %6.2f us/rec (store %6.2f)  %8.0f recs/s  "
        "%5.1f MB/s\n",
        label, run.messages, run.records, 1e6 * run.seconds / double(run.messages),
        1e6 * run.seconds / double(run.records), 1e6 * run.store_seconds / double(run.records),
        double(run.records) / run.seconds, double(run.bytes) / run.seconds / 1e6);
}

template <typename Handle>
Run ingest(const std::vector<std::string>& messages, std::size_t per_message, Handle handle)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : messages) {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        const auto handle_start = std::chrono::steady_clock::now();
        handle(parsed.at("d"), START + double(run.messages) * 0.01);
        run.store_seconds += Seconds(std::chrono::steady_clock::now() - handle_start).count();
        ++run.messages;
        run.bytes += text.size();
    }
    run.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    run.records = run.messages * per_message;
    return run;
}

Run parse_only(const std::vector<std::string>& messages, std::size_t per_message)
{
    return ingest(messages, per_message, [](const nlohmann::json& batch, double) {
        if (!batch.is_array())
            std::abort();
    });
}

void bench_new_and_update()
{
    constexpr std::size_t NEW_BATCH = 10;
    constexpr std::size_t NEW_MESSAGES = 2000;  // 20 000 distinct tokens
    constexpr std::size_t UPDATE_BATCH = 50;
    constexpr std::size_t UPDATE_MESSAGES = 4000;
    std::mt19937_64 random(42);

    std::vector<std::string> new_messages;
    for (std::size_t m = 0; m < NEW_MESSAGES; ++m) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = 0; i < NEW_BATCH; ++i)
            batch.push_back(token_record(m * NEW_BATCH + i, random));
        new_messages.push_back(message("w3w@pulse-rank@56_new_tokens", std::move(batch)));
    }
    std::vector<std::string> update_messages;
    std::uniform_int_distribution<std::size_t> known(0, NEW_MESSAGES * NEW_BATCH - 1);
    for (std::size_t m = 0; m < UPDATE_MESSAGES; ++m) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = 0; i < UPDATE_BATCH; ++i)
            batch.push_back(update_record(known(random), random));
        update_messages.push_back(message("w3w@pulse-rank@56_update_tokens", std::move(batch)));
    }

    report("parse only, new-token messages (10/msg)", parse_only(new_messages, NEW_BATCH));
    TokenStore store;
    report("parse + handle_new_tokens (10 new/msg)",
        ingest(new_messages, NEW_BATCH,
            [&](const nlohmann::json& d, double now) { store.handle_new_tokens(d, now); }));
    report("parse + handle_new_tokens (10 seen/msg)",
        ingest(new_messages, NEW_BATCH,
            [&](const nlohmann::json& d, double now) { store.handle_new_tokens(d, now); }));

    report("parse only, update messages (50/msg)", parse_only(update_messages, UPDATE_BATCH));
    std::size_t failures = 0;
    report("parse + handle_update_tokens (50/msg)",
        ingest(update_messages, UPDATE_BATCH, [&](const nlohmann::json& d, double now) {
            failures += store.handle_update_tokens(d, now).size();
        }));
    std::printf("  pool %zu, candidates %zu, failed elements %zu\n", store.all_tokens_pool().size(),
        store.right_table_candidates().size(), failures);
}

double time_cleanup(TokenStore& store, double now, std::size_t& removed)
{
    const auto start = std::chrono::steady_clock::now();
    removed = store.cleanup_token_pool(now);
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

void bench_cleanup()
{
    constexpr std::size_t POOL = 200'000;
    std::mt19937_64 random(7);
    TokenStore store;
    // Half of the tokens finish; all arrive at START, in batches of 100.
    for (std::size_t first = 0; first < POOL; first += 100) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + 100; ++i) {
            nlohmann::json record = update_record(i, random);
            record["progress"] = i % 2 == 0 ? 1 : 0.5;
            batch.push_back(std::move(record));
        }
        store.handle_update_tokens(batch, START);
    }

    std::size_t removed = 0;
    const double idle = time_cleanup(store, START + 60.0, removed);
    std::printf("%-42s %6zu pool  %8.2f ms  removed %zu\n", "cleanup_token_pool, nothing expired",
        store.all_tokens_pool().size(), 1e3 * idle, removed);
    const std::size_t before = store.all_tokens_pool().size();
    const double sweep = time_cleanup(store, START + 1801.0, removed);
    std::printf("%-42s %6zu pool  %8.2f ms  removed %zu\n", "cleanup_token_pool, half expired",
        before, 1e3 * sweep, removed);
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::bench_new_and_update();
    monitor::bench_cleanup();
    return 0;
}
