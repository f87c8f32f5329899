// What an open lifecycle board costs beside the monitor: two monitor windows,
// shown, take the same simulated market second by second in turns, each
// refreshed once a second with its events (layout, paint) processed; one has
// the board open, as the trader opens it from the menu. The board's share of
// a core is the difference of their CPU time per second of market, printed
// beside the monitor's own from the same run, together with the time of the
// board's refresh alone. A third monitor, minimised, takes the same market
// beside them: what a window that shows nothing costs, beside the shown
// window alone. A fourth has the board and one detail window open (on its
// best-ranked token, as a trader opens it from a row): the whole monitor's
// share of a core then, beside the shown window alone.
// Prints its figures; it asserts nothing.
// Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-stage-board

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QTimer>

#include "simulated_second.h"
#include "token_monitor.h"
#include "tokens/clock.h"
#include "tokens/ranked_candidates.h"
#include "views/stage_board.h"
#include "views/token_detail_window.h"

namespace monitor {
namespace {

using bench::cpu_seconds;

constexpr int WARM_SECONDS = 1800;
constexpr int MEASURED_SECONDS = 300;
constexpr double START_SECONDS = 1'765'000'000.0;

// A monitor window fed by its own copy of the simulator's market, message by
// message as the stream would bring them, refreshed by hand once a second.
class FedMonitor {
public:
    FedMonitor()
        : clock_(std::make_shared<ManualClock>(START_SECONDS))
        , model_(42, market::MarketRates {}, std::int64_t(START_SECONDS * 1000))
    {
        MonitorOptions options;
        options.clock = clock_;
        options.print = [](const QString&) {};
        // Never dialled: the market comes from the model.
        options.stream.url = QUrl(QStringLiteral("ws://127.0.0.1:9/"));
        window_ = std::make_unique<TokenMonitor>(std::move(options));
        window_->gui_refresh_timer()->stop();
        window_->cleanup_timer()->stop();
        window_->resize(1200, 800);
        window_->show();
    }

    void one_second()
    {
        bench::play_market_second(model_, *clock_, [this](StreamRoute route, nlohmann::json batch) {
            if (route == StreamRoute::NewTokens)
                window_->handle_new_tokens(std::move(batch));
            else
                window_->handle_update_tokens(std::move(batch));
        });
        window_->update_display();
        QApplication::processEvents();
    }

    TokenMonitor& window() { return *window_; }

private:
    std::shared_ptr<ManualClock> clock_;
    market::MarketModel model_;
    std::unique_ptr<TokenMonitor> window_;
};

void run()
{
    FedMonitor without;
    FedMonitor with;
    FedMonitor minimised;
    FedMonitor with_detail;
    minimised.window().showMinimized();
    QApplication::processEvents();
    for (int second = 0; second < WARM_SECONDS; ++second) {
        without.one_second();
        with.one_second();
        minimised.one_second();
        with_detail.one_second();
    }
    with_detail.window().show_stage_board();
    const auto top
        = top_ranked_candidates(with_detail.window().store().right_table_candidates(), 1);
    if (!top.empty())
        with_detail.window().show_token_detail(top.front()->second);
    QApplication::processEvents();
    const auto* detail = with_detail.window().findChild<TokenDetailWindow*>();

    // The board's own refresh is timed between two connections that Qt calls
    // just before and just after it.
    double board_refresh = 0.0;
    double refresh_began = 0.0;
    QObject::connect(&with.window(), &TokenMonitor::refreshed, &with.window(),
        [&] { refresh_began = cpu_seconds(); });
    with.window().show_stage_board();
    QObject::connect(&with.window(), &TokenMonitor::refreshed, &with.window(),
        [&] { board_refresh += cpu_seconds() - refresh_began; });
    QApplication::processEvents();
    auto* board = with.window().findChild<StageBoard*>();

    double monitor_alone = 0.0;
    double monitor_with_board = 0.0;
    double monitor_minimised = 0.0;
    double monitor_with_detail = 0.0;
    for (int second = 0; second < MEASURED_SECONDS; ++second) {
        double start = cpu_seconds();
        without.one_second();
        monitor_alone += cpu_seconds() - start;
        start = cpu_seconds();
        with.one_second();
        monitor_with_board += cpu_seconds() - start;
        start = cpu_seconds();
        minimised.one_second();
        monitor_minimised += cpu_seconds() - start;
        start = cpu_seconds();
        with_detail.one_second();
        monitor_with_detail += cpu_seconds() - start;
    }
    const double ms_per_second = 1000.0 / MEASURED_SECONDS;
    const double board_share = (monitor_with_board - monitor_alone) * ms_per_second / 10.0;
    std::printf("lifecycle board on the simulated market, after %d s of market (%zu pooled "
                "tokens), board %s:\n",
        WARM_SECONDS, with.window().store().all_tokens_pool().size(),
        board && board->isVisible() ? "shown" : "NOT SHOWN");
    std::printf("  CPU per second of market: monitor alone %.3f ms (%.2f%% of a core), "
                "monitor with the board %.3f ms\n",
        monitor_alone * ms_per_second, monitor_alone * ms_per_second / 10.0,
        monitor_with_board * ms_per_second);
    std::printf("  the board: %.2f%% of a core (budget 1%%); its refresh alone %.3f ms a second\n",
        board_share, board_refresh * ms_per_second);
    std::printf("  the monitor minimised%s: %.3f ms (%.2f%% of a core) = %.2f x the shown window "
                "alone\n",
        minimised.window().isMinimized() ? "" : " (NOT MINIMISED)",
        monitor_minimised * ms_per_second, monitor_minimised * ms_per_second / 10.0,
        monitor_minimised / monitor_alone);
    std::printf("  the monitor with the board and one detail window%s: %.3f ms (%.2f%% of a core, "
                "goal at most 1.3%%) = %.2f x the shown window alone\n",
        detail && detail->isVisible() ? "" : " (NOT SHOWN)", monitor_with_detail * ms_per_second,
        monitor_with_detail * ms_per_second / 10.0, monitor_with_detail / monitor_alone);
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    monitor::run();
    return 0;
}
