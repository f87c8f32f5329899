// Cost of one refresh tick of both tables, shown offscreen, with the price
// column fitted to its contents once per refresh beside the same tables fitting
// it at every changed price cell, and whether the views' memory grows with the
// number of refreshes. Prints its figures; it asserts
// nothing. Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-refresh

#include <algorithm>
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

namespace monitor {
namespace {

constexpr int TOKENS = 1000;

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

// One store and both tables, shown and laid out as in the window.
struct Tables {
    ManualClock clock;
    TokenStore store;
    NewTokenTable left;
    RankingTable right { clock };

    explicit Tables(bool price_column_fitted_once)
    {
        right.set_price_column_fitted_once(price_column_fitted_once);
        left.resize(700, 900);
        right.resize(1300, 900);
        left.show();
        right.show();
    }

    // One tick's refresh of both tables, in milliseconds. The events it posts
    // are handled afterwards, outside the figure, so the next refresh meets
    // laid-out tables as the window's does.
    double tick(int n)
    {
        store.handle_update_tokens(moved_batch(TOKENS, n), clock.now());
        clock.advance(1.0);
        const auto start = std::chrono::steady_clock::now();
        left.refresh_left_table(store.new_tokens_list());
        right.refresh_right_table(store);
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        QApplication::processEvents();
        return ms;
    }
};

struct Figures {
    double total_ms = 0;
    double worst_ms = 0;
    void add(double ms)
    {
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
    }
};

int run()
{
    constexpr int WARM_UP = 50;
    constexpr int TICKS = 2000;
    // The price column fitted once per refresh, and as Qt fits it unaided.
    Tables once(true);
    Tables per_cell(false);
    nlohmann::json announced = nlohmann::json::array();
    for (int i = 0; i < TOKENS; ++i)
        announced.push_back(scored_token(i));
    for (Tables* tables : { &once, &per_cell }) {
        tables->store.handle_new_tokens(announced, tables->clock.now());
        QApplication::processEvents();
    }

    for (int n = 0; n < WARM_UP; ++n) {
        once.tick(n);
        per_cell.tick(n);
    }
    const long rss_before = resident_kib();
    Figures fitted_once;
    Figures fitted_per_cell;
    for (int n = WARM_UP; n < WARM_UP + TICKS; ++n) {
        fitted_once.add(once.tick(n));
        fitted_per_cell.add(per_cell.tick(n));
    }
    const long rss_after = resident_kib();

    std::printf("refresh of both tables (%d new-token rows, %d ranked of %d candidates)\n",
        once.left.rowCount(), once.right.rowCount(), TOKENS);
    std::printf("  ticks measured     %d\n", TICKS);
    std::printf("  %-18s %14s %16s %8s\n", "", "price fit once", "price fit/cell", "ratio");
    std::printf("  %-18s %11.3f ms %13.3f ms %8.3f\n", "mean per refresh",
        fitted_once.total_ms / TICKS, fitted_per_cell.total_ms / TICKS,
        fitted_once.total_ms / fitted_per_cell.total_ms);
    std::printf("  %-18s %11.3f ms %13.3f ms %8.3f\n", "worst refresh", fitted_once.worst_ms,
        fitted_per_cell.worst_ms, fitted_once.worst_ms / fitted_per_cell.worst_ms);
    std::printf("  resident memory    %ld KiB -> %ld KiB (%+.3f KiB per refresh of both)\n",
        rss_before, rss_after, double(rss_after - rss_before) / TICKS);
    return 0;
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return monitor::run();
}
