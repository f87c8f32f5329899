// What an open detail window costs: two identical stores take the same
// market, second by second in turns, and one of them has a detail window that
// follows each one-second refresh, with the events it posts processed so its
// layout and paint count. The window's CPU time per second of market is its
// share of a core, printed beside the store's own from the same run.
//
// Two markets: the simulator's (its model of launches and trading, with the
// window on the best-ranked token, as a trader would open it), and a worst
// case where the watched token moves every second with a full history, so
// that every refresh redraws every chart.
// Prints its figures; it asserts nothing.
// Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-detail-window

#include <cstdio>
#include <memory>
#include <utility>

#include <QApplication>

#include "market/market_model.h"
#include "realistic_tokens.h"
#include "simulated_second.h"
#include "stream/stream_message_router.h"
#include "tokens/clock.h"
#include "tokens/ranked_candidates.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"
#include "views/table_cells.h"
#include "views/token_detail_window.h"

namespace monitor {
namespace {

using bench::cpu_seconds;
using bench::RealisticTokens;
constexpr int MEASURED_SECONDS = 300;

// A market feeding one store; `one_second` returns nothing, the store changes.
class Feed {
public:
    virtual ~Feed() = default;
    virtual void one_second() = 0;
    ManualClock clock { 1'765'000'000.0 };
    TokenStore store;
};

// The simulator's market, message by message as the stream would bring it.
class SimulatedMarket final : public Feed {
public:
    SimulatedMarket()
        : model_(42, market::MarketRates {}, std::int64_t(clock.now() * 1000))
    {
    }

    void one_second() override
    {
        bench::play_market_second(model_, clock, [this](StreamRoute route, nlohmann::json batch) {
            if (route == StreamRoute::NewTokens)
                store.handle_new_tokens(std::move(batch), clock.now());
            else
                store.handle_update_tokens(std::move(batch), clock.now());
        });
    }

private:
    market::MarketModel model_;
};

// 2,000 tokens, 40 updates a second, one of them to token 0 every second.
class EveryTickMarket final : public Feed {
public:
    EveryTickMarket()
    {
        for (std::size_t first = 0; first < POOL; first += 10) {
            nlohmann::json batch = nlohmann::json::array();
            for (std::size_t i = first; i < first + 10; ++i)
                batch.push_back(tokens_.token(i));
            store.handle_new_tokens(std::move(batch), clock.now());
        }
    }

    void one_second() override
    {
        for (int i = 0; i < 40; ++i) {
            const std::size_t index = i == 0 ? 0 : (next_++ % (POOL - 1)) + 1;
            clock.advance(1.0 / 40);
            store.handle_update_tokens(
                nlohmann::json::array({ tokens_.update(index) }), clock.now());
        }
    }

private:
    static constexpr std::size_t POOL = 2'000;
    RealisticTokens tokens_ { 5 };
    std::size_t next_ = 1;
};

TokenRecord best_ranked(const TokenStore& store)
{
    const auto top = top_ranked_candidates(store.right_table_candidates(), 1);
    return top.empty() ? TokenRecord() : top.front()->second;
}

// Warms both feeds up, opens the window on the token `pick` chooses in the
// second store, then measures.
template <typename Pick>
void measure(const char* market, Feed& without, Feed& with, int warm_seconds, Pick pick)
{
    for (int second = 0; second < warm_seconds; ++second) {
        without.one_second();
        with.one_second();
    }
    const TokenRecord token = pick(with.store);
    HistoryWatch watch = watch_pooled_token(
        with.store, field_text(*token, CONTRACT_ADDRESS_KEY).toStdString(), with.clock.now());
    TokenDetailWindow window(with.store, token, std::move(watch), with.clock);
    window.show();
    window.follow_store();
    QApplication::processEvents();

    double store_alone = 0.0;
    double store_beside_window = 0.0;
    double window_only = 0.0;
    int redraws = 0;
    const auto series = with.store.history().find(window.address().toStdString());
    for (int second = 0; second < MEASURED_SECONDS; ++second) {
        double start = cpu_seconds();
        without.one_second();
        store_alone += cpu_seconds() - start;

        const std::uint64_t revision = series ? series->revision() : 0;
        start = cpu_seconds();
        with.one_second();
        const double updated = cpu_seconds();
        window.follow_store();
        QApplication::processEvents();
        window_only += cpu_seconds() - updated;
        store_beside_window += updated - start;
        redraws += series && series->revision() != revision ? 1 : 0;
    }
    const double per_second = 1000.0 / MEASURED_SECONDS;
    std::printf("%s: window on %s, redrawn in %d of %d seconds, %zu samples at the end\n", market,
        qPrintable(window.windowTitle()), redraws, MEASURED_SECONDS,
        series ? series->samples().size() : 0);
    std::printf("  CPU per second of market: store alone %.3f ms, the same store beside the "
                "window %.3f ms; the window %.3f ms = %.2f%% of a core (budget 1%%)\n",
        store_alone * per_second, store_beside_window * per_second, window_only * per_second,
        window_only * per_second / 10.0);
}

void run()
{
    {
        SimulatedMarket without;
        SimulatedMarket with;
        measure("simulated market", without, with, 1800, best_ranked);
    }
    {
        EveryTickMarket without;
        EveryTickMarket with;
        RealisticTokens tokens(5);
        const std::string watched = tokens.address(0);
        // The history fills while warming: the window tracks from the start.
        track_pooled_token(with.store, watched, with.clock.now());
        measure("worst case", without, with, 600,
            [&](const TokenStore& store) { return store.all_tokens_pool().at(watched); });
    }
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    monitor::run();
    return 0;
}
