// The contract search on a large pool: the indexed lookup beside the scan it
// replaced (every key lower-cased), both in the same run. Prints its figures;
// it asserts nothing.

#include "realistic_tokens.h"
#include "tokens/token_store.h"
#include "views/contract_search.h"
#include "views/full_scan_search.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <QString>

namespace monitor {
namespace {

constexpr std::size_t POOL = 200'000;

template <typename Find>
double microseconds_per_search(int repeats, Find find)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        if (find() == nullptr)
            std::fputs("", stderr);
    }
    return 1e6 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / repeats;
}

void bench_search()
{
    // Addresses in checksum case; one in ten all lower case.
    TokenStore store;
    std::mt19937_64 random(5);
    for (std::size_t first = 0; first < POOL; first += 100) {
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = first; i < first + 100; ++i) {
            std::string address = bench::hex_address(i, random);
            if (i % 10 == 0)
                address = QString::fromStdString(address).toLower().toStdString();
            batch.push_back({ { "contractAddress", address } });
        }
        store.handle_update_tokens(std::move(batch), 1'765'000'000.0);
    }

    const QString exact = QString::fromStdString(bench::hex_address(1'000, random)).toLower();
    store.handle_update_tokens(
        nlohmann::json::array({ { { "contractAddress", exact.toStdString() } } }), 1'765'000'001.0);
    // The second address of the pool, typed in lower case.
    std::mt19937_64 again(5);
    std::string mixed;
    for (std::size_t i = 0; i < 2; ++i)
        mixed = bench::hex_address(i, again);
    const QString case_key = QString::fromStdString(mixed).toLower();
    const QString miss = QStringLiteral("0x") + QString(40, QLatin1Char('f'));

    std::printf(
        "Contract search on a %zu-token pool (us per search):\n", store.all_tokens_pool().size());
    const struct {
        const char* label;
        const QString& key;
    } cases[] = { { "exact key", exact }, { "other letter case", case_key }, { "miss", miss } };
    for (const auto& search : cases) {
        const double indexed = microseconds_per_search(
            2'000, [&] { return ContractSearch::find_in_pool(store, search.key); });
        const double scanned = microseconds_per_search(
            3, [&] { return test::find_by_full_scan(store.all_tokens_pool(), search.key); });
        std::printf("  %-18s indexed %9.2f us (goal <= 1000)  old scan %11.2f us  found %s\n",
            search.label, indexed, scanned,
            ContractSearch::find_in_pool(store, search.key) ? "yes" : "no");
    }
}

}  // namespace
}  // namespace monitor

int main()
{
    monitor::bench_search();
    return 0;
}
