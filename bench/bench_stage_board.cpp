// What the open windows cost beside the monitor's main window alone. Four
// monitors take the same simulated market second by second, each refreshed
// once a second with its events (layout, paint) processed: the shown window
// alone; with the lifecycle board open, as the trader opens it from the
// menu; minimised; with the board and one detail window open (on its
// best-ranked token, as a trader opens it from a row). Each runs in a process
// of its own, all four at once: windows of one process share one event loop,
// where one window's timers and paints would be counted to whichever window
// happened to run the loop next. The CPU time of each is the monitor's (the
// simulator's making of its messages is left out). The board's share of a
// core is the difference of the first two, printed with the time of the
// board's refresh alone. Prints its figures; it asserts nothing.
// Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-stage-board

#include <cstdio>
#include <map>
#include <memory>

#include <QApplication>
#include <QProcess>
#include <QStringList>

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
const QStringList CONFIGURATIONS { QStringLiteral("alone"), QStringLiteral("board"),
    QStringLiteral("minimised"), QStringLiteral("detail") };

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

    // The CPU seconds the monitor took for one second of market.
    double one_second()
    {
        double making = 0.0;
        const double start = cpu_seconds();
        bench::play_market_second(
            model_, *clock_,
            [this](StreamRoute route, nlohmann::json batch) {
                if (route == StreamRoute::NewTokens)
                    window_->handle_new_tokens(std::move(batch));
                else
                    window_->handle_update_tokens(std::move(batch));
            },
            &making);
        window_->update_display();
        QApplication::processEvents();
        return cpu_seconds() - start - making;
    }

    TokenMonitor& window() { return *window_; }

private:
    std::shared_ptr<ManualClock> clock_;
    market::MarketModel model_;
    std::unique_ptr<TokenMonitor> window_;
};

// One configuration in this process: prints "<ms a second> <board refresh ms
// a second> <pooled tokens> <1 when its windows were as asked>".
int run_one(const QString& configuration)
{
    FedMonitor fed;
    if (configuration == QLatin1String("minimised"))
        fed.window().showMinimized();
    QApplication::processEvents();
    for (int second = 0; second < WARM_SECONDS; ++second)
        fed.one_second();

    bool as_asked = configuration != QLatin1String("minimised") || fed.window().isMinimized();
    // The board's own refresh is timed between two connections that Qt
    // calls just before and just after it.
    double board_refresh = 0.0;
    double refresh_began = 0.0;
    if (configuration == QLatin1String("board") || configuration == QLatin1String("detail")) {
        QObject::connect(&fed.window(), &TokenMonitor::refreshed, &fed.window(),
            [&] { refresh_began = cpu_seconds(); });
        fed.window().show_stage_board();
        QObject::connect(&fed.window(), &TokenMonitor::refreshed, &fed.window(),
            [&] { board_refresh += cpu_seconds() - refresh_began; });
    }
    if (configuration == QLatin1String("detail")) {
        const auto top = top_ranked_candidates(fed.window().store().right_table_candidates(), 1);
        if (!top.empty())
            fed.window().show_token_detail(top.front()->second);
    }
    QApplication::processEvents();
    if (configuration == QLatin1String("board") || configuration == QLatin1String("detail")) {
        const auto* board = fed.window().findChild<StageBoard*>();
        as_asked = as_asked && board && board->isVisible();
    }
    if (configuration == QLatin1String("detail")) {
        const auto* detail = fed.window().findChild<TokenDetailWindow*>();
        as_asked = as_asked && detail && detail->isVisible();
    }

    double used = 0.0;
    for (int second = 0; second < MEASURED_SECONDS; ++second)
        used += fed.one_second();
    const double ms_per_second = 1000.0 / MEASURED_SECONDS;
    std::printf("%.6f %.6f %zu %d\n", used * ms_per_second, board_refresh * ms_per_second,
        fed.window().store().all_tokens_pool().size(), as_asked ? 1 : 0);
    return 0;
}

struct Figures {
    double ms = 0.0;
    double board_refresh_ms = 0.0;
    unsigned long pooled = 0;
    bool as_asked = false;
};

// Runs every configuration at once, each in a process of its own.
std::map<QString, Figures> run_all(const QString& self)
{
    std::map<QString, std::unique_ptr<QProcess>> runs;
    for (const QString& configuration : CONFIGURATIONS) {
        auto& run = runs[configuration] = std::make_unique<QProcess>();
        run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->start(self, { configuration });
    }
    std::map<QString, Figures> figures;
    for (auto& [configuration, run] : runs) {
        run->waitForFinished(-1);
        Figures& got = figures[configuration];
        int as_asked = 0;
        const QByteArray line = run->readAllStandardOutput();
        if (std::sscanf(line.constData(), "%lf %lf %lu %d", &got.ms, &got.board_refresh_ms,
                &got.pooled, &as_asked)
            != 4)
            std::fprintf(stderr, "bench-stage-board: the %s run gave no figures\n",
                qPrintable(configuration));
        got.as_asked = as_asked == 1;
    }
    return figures;
}

int report(const QString& self)
{
    std::map<QString, Figures> figures = run_all(self);
    const Figures& alone = figures[QStringLiteral("alone")];
    const Figures& board = figures[QStringLiteral("board")];
    const Figures& minimised = figures[QStringLiteral("minimised")];
    const Figures& detail = figures[QStringLiteral("detail")];
    if (alone.ms <= 0.0)
        return 1;
    std::printf("open windows on the simulated market, each monitor a process of its own, after "
                "%d s of market (%lu pooled tokens), board %s:\n",
        WARM_SECONDS, alone.pooled, board.as_asked ? "shown" : "NOT SHOWN");
    std::printf("  CPU per second of market: monitor alone %.3f ms (%.2f%% of a core), "
                "monitor with the board %.3f ms\n",
        alone.ms, alone.ms / 10.0, board.ms);
    std::printf("  the board: %.2f%% of a core (goal at most 0.3%%); its refresh alone %.3f ms a "
                "second\n",
        (board.ms - alone.ms) / 10.0, board.board_refresh_ms);
    std::printf("  the monitor minimised%s: %.3f ms (%.2f%% of a core) = %.2f x the shown window "
                "alone\n",
        minimised.as_asked ? "" : " (NOT MINIMISED)", minimised.ms, minimised.ms / 10.0,
        minimised.ms / alone.ms);
    std::printf("  the monitor with the board and one detail window%s: %.3f ms (%.2f%% of a core, "
                "goal at most 1.3%%) = %.2f x the shown window alone\n",
        detail.as_asked ? "" : " (NOT SHOWN)", detail.ms, detail.ms / 10.0, detail.ms / alone.ms);
    return 0;
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        return monitor::CONFIGURATIONS.contains(arguments.at(1)) ? monitor::run_one(arguments.at(1))
                                                                 : 2;
    return monitor::report(QApplication::applicationFilePath());
}
