// Cost of a refresh tick as the trader's machine pays it: both tables shown at
// the size of a maximised 1920x1080 window (offscreen), each tick followed by
// processing the events it posted, so the layout and paint it causes count.
// The kept-item tables are measured beside a baseline that replaces every
// item and re-sets every address cell's style each tick, as the tables did
// before they kept their items; both run interleaved, tick by tick, on
// identical stores. Beside them runs the kept-item table with its price
// column fitted to its contents at every changed price cell, as Qt does
// unaided, instead of once per refresh. Then the heap in use over many
// painted ticks.
// Prints its figures; it asserts nothing.
// Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-paint

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QWidget>

#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"

namespace monitor {
namespace {

constexpr int TOKENS = 1000;

std::string address(int index)
{
    char text[43];
    std::snprintf(text, sizeof text, "0x%040x", index * 2654435761u + 17);
    return text;
}

nlohmann::json scored_token(int index, std::mt19937& random)
{
    std::uniform_int_distribution<int> holders(20, 3000);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    return { { "contractAddress", address(index) }, { "name", "Token " + std::to_string(index) },
        { "symbol", "TK" + std::to_string(index % 1000) },
        { "createTime", 1'700'000'000'000LL + index * 1000LL }, { "exclusive", 1 },
        { "progress", 0.9 * fraction(random) }, { "holders", holders(random) },
        { "liquidity", std::to_string(3000 + 50000 * fraction(random)) },
        { "marketCap", std::to_string(5000 + 600000 * fraction(random)) },
        { "count", holders(random) * 3 }, { "countBuy", holders(random) },
        { "countSell", holders(random) }, { "holdersTop10Percent", 0.5 * fraction(random) },
        { "price", std::to_string(0.00001 * (1 + fraction(random))) },
        { "socials", { { "twitter", index % 3 ? "https://x.com/t" : "" } } } };
}

// A move as the market makes it: the price goes either way, a few buys and
// sells come in, a holder or two arrives. Now and then that crosses a tier of
// the score and the row changes places.
nlohmann::json moved(const nlohmann::json& token, std::mt19937& random)
{
    std::uniform_int_distribution<int> step(0, 4);
    std::uniform_real_distribution<double> change(-0.05, 0.06);
    const auto count = [&](const char* key) { return token.at(key).get<int>() + step(random); };
    const double price = std::stod(token.at("price").get<std::string>());
    return { { "contractAddress", token.at("contractAddress") },
        { "price", std::to_string(price * (1 + change(random))) },
        { "countBuy", count("countBuy") }, { "countSell", count("countSell") },
        { "count", count("count") }, { "holders", count("holders") } };
}

// One store and the two tables in a window of a maximised window's size.
struct Monitor {
    ManualClock clock;
    TokenStore store;
    QWidget window;
    NewTokenTable* left = new NewTokenTable();
    RankingTable* right = new RankingTable(clock);
    bool replaces_every_item = false;

    explicit Monitor(bool baseline, bool price_column_fitted_once = true)
        : replaces_every_item(baseline)
    {
        right->set_price_column_fitted_once(price_column_fitted_once);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(left, 1);
        layout->addWidget(right, 2);
        window.resize(1920, 1080);
        window.show();
    }

    // One tick: both refreshes and the events they posted. Milliseconds.
    double tick()
    {
        clock.advance(1.0);
        const auto start = std::chrono::steady_clock::now();
        left->refresh_left_table(store.new_tokens_list());
        right->refresh_right_table(store);
        if (replaces_every_item) {
            replace_every_item(*left, -1);
            replace_every_item(*right, RankingTable::COLUMN_ADDRESS);
        }
        QApplication::processEvents();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    // What every refresh did before the tables kept their items: a new item
    // in every cell, and the address cell's style cleared and set again.
    static void replace_every_item(QTableWidget& table, int styled_column)
    {
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < table.columnCount(); ++column) {
                if (QTableWidgetItem* item = table.item(row, column))
                    table.setItem(row, column, item->clone());
            }
            if (QWidget* cell
                = styled_column >= 0 ? table.cellWidget(row, styled_column) : nullptr) {
                const QString style = cell->styleSheet();
                cell->setStyleSheet(QString());
                if (!style.isEmpty())
                    cell->setStyleSheet(style);
            }
        }
    }
};

// The tokens as the stream last described them; moves start from here.
struct Market {
    std::mt19937 random { 7 };
    std::vector<nlohmann::json> tokens;

    nlohmann::json announce()
    {
        tokens.push_back(scored_token(static_cast<int>(tokens.size()), random));
        return tokens.back();
    }
    nlohmann::json move(std::size_t index)
    {
        nlohmann::json update = moved(tokens.at(index), random);
        tokens[index].update(update);
        return update;
    }
};

struct Workload {
    const char* name;
    int moves_per_tick;
    int new_tokens_per_tick;
};

// Feeds every monitor the same batches and ticks each in turn; returns the
// mean milliseconds per tick of each.
std::vector<double> run(
    const std::vector<Monitor*>& monitors, const Workload& workload, int ticks, Market& market)
{
    std::vector<double> total_ms(monitors.size(), 0.0);
    std::uniform_int_distribution<std::size_t> pick(0, TOKENS - 1);
    for (int n = 0; n < ticks; ++n) {
        nlohmann::json updates = nlohmann::json::array();
        for (int i = 0; i < workload.moves_per_tick; ++i)
            updates.push_back(market.move(
                workload.moves_per_tick == TOKENS ? std::size_t(i) : pick(market.random)));
        nlohmann::json announced = nlohmann::json::array();
        for (int i = 0; i < workload.new_tokens_per_tick; ++i)
            announced.push_back(market.announce());
        for (Monitor* monitor : monitors) {
            monitor->store.handle_update_tokens(updates, monitor->clock.now());
            monitor->store.handle_new_tokens(announced, monitor->clock.now());
        }
        for (std::size_t i = 0; i < monitors.size(); ++i)
            total_ms[i] += monitors[i]->tick();
    }
    for (double& ms : total_ms)
        ms /= ticks;
    return total_ms;
}

// The general heap's bytes in use.
double heap_kib()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

int bench()
{
    Market market;
    Monitor kept(false);
    Monitor fitted_per_cell(false, false);
    Monitor baseline(true);
    nlohmann::json announced = nlohmann::json::array();
    for (int i = 0; i < TOKENS; ++i)
        announced.push_back(market.announce());
    for (Monitor* monitor : { &kept, &fitted_per_cell, &baseline })
        monitor->store.handle_new_tokens(announced, monitor->clock.now());

    const Workload workloads[]
        = { { "idle", 0, 0 }, { "steady", TOKENS / 20, 1 }, { "churn", TOKENS, 0 } };
    constexpr int WARM_UP = 20;
    const int TICKS = std::getenv("BENCH_TICKS") ? std::atoi(std::getenv("BENCH_TICKS")) : 200;
    std::printf("refresh + layout + paint per tick, 1920x1080, %d candidates (%d ticks each)\n",
        TOKENS, TICKS);
    std::printf("  %-8s %12s %12s %8s %15s %8s\n", "workload", "kept items", "baseline", "ratio",
        "price fit/cell", "ratio");
    const std::vector<Monitor*> all { &kept, &baseline, &fitted_per_cell };
    for (const Workload& workload : workloads) {
        run(all, workload, WARM_UP, market);
        const auto ms = run(all, workload, TICKS, market);
        std::printf("  %-8s %9.3f ms %9.3f ms %8.3f %12.3f ms %8.3f\n", workload.name, ms[0], ms[1],
            ms[0] / ms[1], ms[2], ms[0] / ms[2]);
    }

    if (std::getenv("BENCH_SKIP_HEAP"))
        return 0;
    // Heap over painted ticks: prices and buys move (records change in place,
    // so the store does not grow), rows change places and highlights come
    // and go.
    const Workload moving { "moving", TOKENS / 20, 0 };
    std::printf("heap in use over painted ticks (5%% of tokens move, no new tokens)\n");
    for (Monitor* monitor : { &kept, &baseline }) {
        const int windows = monitor == &kept ? 10 : 3;
        run({ monitor }, moving, 1000, market);
        std::printf("  %s:", monitor == &kept ? "kept items" : "baseline  ");
        double before = heap_kib();
        const double start = before;
        for (int window = 0; window < windows; ++window) {
            run({ monitor }, moving, 1000, market);
            const double after = heap_kib();
            std::printf(" %+.3f", (after - before) / 1000.0);
            before = after;
        }
        std::printf(" KiB/tick per 1000 ticks; overall %+.3f KiB/tick\n",
            (before - start) / (1000.0 * windows));
    }
    return 0;
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return monitor::bench();
}
