// The alert record beside the store, in one run: the cost per update of
// keeping the record's outcomes (the store with a full record of 1,000
// entries against the same store with none, fed the same updates), and the
// memory of a full record with realistic names and with names at their cut.
// Prints its figures; it asserts nothing.

#include "realistic_tokens.h"
#include "resident_memory.h"
#include "tokens/alert_record.h"
#include "tokens/token_marks.h"
#include "tokens/token_store.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace monitor {
namespace {

using bench::RealisticTokens;
constexpr double START = 1'765'000'000.0;
constexpr std::size_t POOL = 30'000;
constexpr std::size_t UPDATES = 20'000;
constexpr int RUNS = 5;  // the best of several: the machine is shared
constexpr std::size_t RECORDED = AlertRecord::MAX_ENTRIES;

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

template <typename Pick>
std::vector<nlohmann::json> update_batches(RealisticTokens& tokens, Pick pick)
{
    std::vector<nlohmann::json> batches;
    batches.reserve(UPDATES);
    for (std::size_t i = 0; i < UPDATES; ++i)
        batches.push_back(nlohmann::json::array({ tokens.update(pick(i)) }));
    return batches;
}

double ns_per_update(TokenStore& store, const std::vector<nlohmann::json>& batches, double& now)
{
    std::vector<nlohmann::json> copies = batches;
    const auto start = std::chrono::steady_clock::now();
    for (nlohmann::json& batch : copies)
        store.handle_update_tokens(std::move(batch), now += 0.01);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / double(batches.size());
}

std::pair<double, double> best_of_both(TokenStore& plain, TokenStore& recording,
    const std::vector<nlohmann::json>& batches, double& now)
{
    double best_plain = 1e18;
    double best_recording = 1e18;
    for (int run = 0; run < RUNS; ++run) {
        best_plain = std::min(best_plain, ns_per_update(plain, batches, now));
        best_recording = std::min(best_recording, ns_per_update(recording, batches, now));
    }
    return { best_plain, best_recording };
}

// A full record's resident memory: its entries, their texts and its index.
void print_record_memory(RealisticTokens& tokens, bool longest_names)
{
    std::vector<TokenRecord> records;
    for (std::size_t i = 0; i < RECORDED; ++i) {
        nlohmann::json token = tokens.token(i);
        if (longest_names) {
            token["name"] = std::string(4 * AlertRecordEntry::NAME_BYTES, 'N');
            token["symbol"] = std::string(4 * AlertRecordEntry::NAME_BYTES, 'S');
            // Every mark, the platform's code as long as it may be kept.
            token.update(
                { { "devPosition", 2 }, { "devSellPercent", 0.5 }, { "holdersDevPercent", 0.2 },
                    { "devMigrateCount", 3 }, { "bundlerHoldingPercent", 0.3 },
                    { "newWalletHoldingPercent", 0.4 }, { "kolHoldingPercent", 0.1 },
                    { "tagDevWashTrading", 1 }, { "tagDevBurnedToken", 1 },
                    { "launchTaxEnable", 1 }, { "taxRate", 0.1 }, { "paidOnDexScreener", 1 },
                    { "protocol", std::string(4 * AlertRecordEntry::NAME_BYTES, 'P') } });
        }
        records.push_back(make_token_record(token));
    }
    malloc_trim(0);
    const long before = resident_kib();
    auto* record = new AlertRecord;
    for (std::size_t i = 0; i < RECORDED + 100; ++i)
        record->add(AlertKind::named, tokens.address(i % RECORDED), *records[i % RECORDED],
            TokenStage::fresh, START + double(i), token_marks(*records[i % RECORDED], {}));
    const long after = resident_kib();
    std::printf(
        "full record (%zu entries, %s names and marks): %.2f MB resident (goal under 2 MB)\n",
        record->size(), longest_names ? "cut-length" : "realistic",
        double(after - before) / 1024.0);
    delete record;
}

void run()
{
    RealisticTokens tokens(23);
    print_record_memory(tokens, false);
    print_record_memory(tokens, true);

    RealisticTokens same(23);
    RealisticTokens again(23);
    TokenStore plain;
    TokenStore recording;
    double now = fill_pool(plain, same);
    fill_pool(recording, again);
    for (std::size_t i = 0; i < RECORDED; ++i) {
        const std::string address = tokens.address(i);
        recording.record_alert(
            AlertKind::named, address, *recording.all_tokens_pool().at(address), now);
    }

    // Updates of recorded tokens: each one's entry takes its outcome.
    const auto hot = update_batches(tokens, [](std::size_t i) { return i % RECORDED; });
    const auto spread = update_batches(tokens, [](std::size_t i) { return (i * 7919) % POOL; });
    const auto [hot_plain, hot_recording] = best_of_both(plain, recording, hot, now);
    const auto [spread_plain, spread_recording] = best_of_both(plain, recording, spread, now);
    std::printf("update of a recorded token: %.0f ns, the same update with no record (store "
                "alone) %.0f ns: the record adds %.0f ns (goal under 1000 ns), ratio %.3f\n",
        hot_recording, hot_plain, hot_recording - hot_plain, hot_recording / hot_plain);
    std::printf("updates across the pool, %zu of %zu tokens recorded: %.0f ns, none recorded "
                "%.0f ns: ratio %.3f\n",
        RECORDED, POOL, spread_recording, spread_plain, spread_recording / spread_plain);
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::run();
    return 0;
}
