// Cost of one refresh tick of both tables, offscreen, and whether the views'
// memory grows with the number of refreshes. Prints its figures; it asserts
// nothing. Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-refresh

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>

#include "resident_memory.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/status_sink.h"

namespace monitor {
namespace {

class NoStatus final : public StatusSink {
public:
    void show_temp_status(const QString&, int) override { }
};

nlohmann::json scored_token(int index)
{
    char address[43];
    std::snprintf(address, sizeof address, "0x%040x", index);
    return { { "contractAddress", address }, { "name", "Token " + std::to_string(index) },
        { "symbol", "TK" }, { "createTime", 1'700'000'000'000LL + index }, { "exclusive", 1 },
        { "progress", 0.5 }, { "holders", 20 + index % 2000 }, { "liquidity", 5000 },
        { "marketCap", 20000 + index * 10 }, { "count", index % 6000 }, { "countBuy", 300 },
        { "countSell", 100 }, { "holdersTop10Percent", 0.25 }, { "price", 0.0001 * index },
        { "socials", { { "twitter", "x" } } } };
}

// Moves every price and buy count, so each tick draws highlights and, as the
// order shifts, retargets the kept address cells.
nlohmann::json moved_batch(int tokens, int tick)
{
    nlohmann::json batch = nlohmann::json::array();
    for (int i = 0; i < tokens; ++i) {
        nlohmann::json update = scored_token(i);
        update["price"] = 0.0001 * i * (1.0 + 0.01 * ((i + tick) % 7));
        update["countBuy"] = 300 + tick;
        update["holders"] = 20 + (i * 7 + tick * 13) % 2000;
        batch.push_back(std::move(update));
    }
    return batch;
}

int run()
{
    constexpr int TOKENS = 1000;
    constexpr int WARM_UP = 50;
    constexpr int TICKS = 2000;
    ManualClock clock;
    NoStatus status;
    TokenStore store;
    NewTokenTable left(status);
    RankingTable right(clock, status);
    left.resize(700, 900);
    right.resize(1300, 900);
    left.show();
    right.show();

    nlohmann::json announced = nlohmann::json::array();
    for (int i = 0; i < TOKENS; ++i)
        announced.push_back(scored_token(i));
    store.handle_new_tokens(announced, clock.now());

    auto tick = [&](int n) {
        store.handle_update_tokens(moved_batch(TOKENS, n), clock.now());
        clock.advance(1.0);
        const auto start = std::chrono::steady_clock::now();
        left.refresh_left_table(store.new_tokens_list());
        right.refresh_right_table(store);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };

    for (int n = 0; n < WARM_UP; ++n)
        tick(n);
    const long rss_before = resident_kib();
    double total_ms = 0;
    double worst_ms = 0;
    for (int n = WARM_UP; n < WARM_UP + TICKS; ++n) {
        const double ms = tick(n);
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
    }
    const long rss_after = resident_kib();

    std::printf("refresh of both tables (%d new-token rows, %d ranked of %d candidates)\n",
        left.rowCount(), right.rowCount(), TOKENS);
    std::printf("  ticks measured     %d\n", TICKS);
    std::printf("  mean per refresh   %.3f ms\n", total_ms / TICKS);
    std::printf("  worst refresh      %.3f ms\n", worst_ms);
    std::printf("  resident memory    %ld KiB -> %ld KiB (%+.3f KiB per refresh)\n", rss_before,
        rss_after, double(rss_after - rss_before) / TICKS);
    return 0;
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return monitor::run();
}
