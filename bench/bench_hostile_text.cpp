// What hostile text costs the window. First the names: the new-token table,
// the ranking and the board, each shown with 150 tokens whose names and
// symbols are mark floods (60,000 combining marks), long emoji chains joined
// by zero-width joiners or 60,000 wide letters, beside the same views with
// 150 ordinary names, painted in the same run: milliseconds per paint (the
// first paint apart) and the ratio to the ordinary paint.
// Then a hostile close reason: the real monitor window (its
// plain-text status line) beside a baseline label that reads markup, as the
// status line did before. Each round writes the reason into the status line
// as a failed connection does, paints the window, then writes "正在连接..."
// as the next attempt does; resident memory and time per round are printed.
// The baseline's image is 2,000 pixels square, not the reason's 20,000, so
// the run stays within a shared machine's memory (the full size took 1.67 GB).
// Prints its figures; it asserts nothing.
// Run: QT_QPA_PLATFORM=offscreen build/release/bench/bench-hostile-text

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "resident_memory.h"
#include "stream_status_text.h"
#include "token_monitor.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"

namespace monitor {
namespace {

constexpr int ROUNDS = 5;
constexpr int NAMED_TOKENS = 150;
constexpr int PAINTS = 5;

std::string address(int index)
{
    char text[43];
    std::snprintf(text, sizeof text, "0x%040x", index * 2654435761u + 17);
    return text;
}

// A third of the tokens in each of the board's stages, all of them scored.
nlohmann::json named_token(int index, const std::string& name)
{
    const double progress[] = { 0.2, 0.9, 1.0 };
    return { { "contractAddress", address(index) }, { "name", name }, { "symbol", name },
        { "createTime", 1'700'000'000'000LL + index * 1000LL }, { "exclusive", 1 },
        { "progress", progress[index % 3] }, { "holders", 100 + index }, { "liquidity", 5000 },
        { "marketCap", 20000 } };
}

struct NameSet {
    const char* what;
    std::string (*name)(int index);
};

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const NameSet NAME_SETS[] = {
    { "ordinary names", [](int index) { return "Moon Dog " + std::to_string(index); } },
    { "mark floods (60,000 marks)",
        [](int index) { return "Z" + std::to_string(index) + repeated("\xCC\x88", 60000); } },
    { "emoji joined by ZWJ (5,000)",
        [](int index) {
            return std::to_string(index) + repeated("\xF0\x9F\x90\xB6\xE2\x80\x8D", 5000);
        } },
    { "60,000 wide letters",
        [](int index) { return std::to_string(index) + repeated("\xEF\xBC\xB7", 60000); } },
};

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Milliseconds for one paint of `widget` (its children included).
double paint_ms(QWidget& widget)
{
    const auto start = std::chrono::steady_clock::now();
    for (int paint = 0; paint < PAINTS; ++paint)
        widget.grab();
    return ms_since(start) / PAINTS;
}

struct NameFigures {
    double first_ms = 0;  // the first refresh and paint of all three
    double left_ms = 0;
    double right_ms = 0;
    double board_ms = 0;
};

// The three views over a store of 150 tokens named by `set`.
NameFigures measure_names(const NameSet& set)
{
    ManualClock clock(1'700'000'100.0);
    TokenStore store;
    nlohmann::json batch = nlohmann::json::array();
    for (int index = 0; index < NAMED_TOKENS; ++index)
        batch.push_back(named_token(index, set.name(index)));
    store.handle_new_tokens(batch, clock.now());

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* left = new NewTokenTable;
    auto* right = new RankingTable(clock);
    layout->addWidget(left, 1);
    layout->addWidget(right, 2);
    window.resize(1920, 1080);
    window.show();
    StageBoard board(store, clock);
    board.resize(1600, 900);
    board.show();
    QApplication::processEvents();

    NameFigures figures;
    const auto start = std::chrono::steady_clock::now();
    left->refresh_left_table(store.new_tokens_list());
    right->refresh_right_table(store);
    board.refresh();
    QApplication::processEvents();
    left->grab();
    right->grab();
    board.grab();
    figures.first_ms = ms_since(start);
    figures.left_ms = paint_ms(*left);
    figures.right_ms = paint_ms(*right);
    figures.board_ms = paint_ms(board);
    return figures;
}

void measure_all_names()
{
    std::printf("%d tokens per set, their names also their symbols; ms per paint (mean of %d),\n"
                "each beside the ordinary names' paint in this run\n",
        NAMED_TOKENS, PAINTS);
    std::printf(
        "%-30s %10s %16s %16s %16s\n", "names", "first ms", "new-token table", "ranking", "board");
    NameFigures ordinary;
    for (const NameSet& set : NAME_SETS) {
        const NameFigures f = measure_names(set);
        if (&set == &NAME_SETS[0])
            ordinary = f;
        std::printf("%-30s %10.1f %8.2f (%4.2fx) %8.2f (%4.2fx) %8.2f (%4.2fx)\n", set.what,
            f.first_ms, f.left_ms, f.left_ms / ordinary.left_ms, f.right_ms,
            f.right_ms / ordinary.right_ms, f.board_ms, f.board_ms / ordinary.board_ms);
    }
    std::printf("\n");
}

QString image_reason(int pixels)
{
    return QStringLiteral("<img src=\"x\" width=\"%1\" height=\"%1\">").arg(pixels);
}

QString failure_text(const QString& reason)
{
    ConnectionFailure failure;
    failure.cause = ConnectionFailure::Cause::ClosedByServer;
    failure.close_code = 4000;
    failure.qt_text = reason;
    return stream_status_text(
        StreamEvent::failed(failure, QString(), std::chrono::milliseconds(5000)));
}

struct Figures {
    long grown_kib = 0;
    double ms_per_round = 0;
    QSize window;
};

Figures measure(
    QWidget& window, const std::function<void(const QString&)>& set_status, const QString& text)
{
    const long before = resident_kib();
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < ROUNDS; ++round) {
        set_status(text);
        QApplication::processEvents();
        window.grab();
        set_status(QStringLiteral("正在连接..."));
        QApplication::processEvents();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    set_status(text);
    QApplication::processEvents();
    return { resident_kib() - before, took.count() / ROUNDS, window.size() };
}

void print(const char* what, const Figures& f)
{
    std::printf("%-52s %8ld KiB grown  %8.2f ms/round  window %dx%d\n", what, f.grown_kib,
        f.ms_per_round, f.window.width(), f.window.height());
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    using namespace monitor;
    QApplication app(argc, argv);
    measure_all_names();

    MonitorOptions options;
    options.stream.url = QUrl(QStringLiteral("ws://127.0.0.1:1/ws?meme"));
    options.print = [](const QString&) {};
    TokenMonitor monitor_window(std::move(options));
    monitor_window.gui_refresh_timer()->stop();
    monitor_window.resize(1200, 800);
    monitor_window.show();

    QWidget baseline_window;
    auto* layout = new QVBoxLayout(&baseline_window);
    layout->addStretch(1);
    auto* baseline_label = new QLabel(QStringLiteral("正在初始化..."));  // reads markup
    layout->addWidget(baseline_label);
    baseline_window.resize(1200, 800);
    baseline_window.show();
    QApplication::processEvents();

    const auto monitor_status
        = [&](const QString& text) { monitor_window.update_status_bar(text); };
    const auto baseline_status = [&](const QString& text) { baseline_label->setText(text); };

    // Fonts and caches of both windows are filled before anything counts.
    measure(baseline_window, baseline_status, failure_text(QStringLiteral("<b>bye</b>")));
    measure(monitor_window, monitor_status, failure_text(QStringLiteral("<b>bye</b>")));
    std::printf("%d rounds each; window 1200x800 at the start\n", ROUNDS);
    print("baseline, markup read, plain reason",
        measure(baseline_window, baseline_status, failure_text(QStringLiteral("bye"))));
    print("monitor, plain reason",
        measure(monitor_window, monitor_status, failure_text(QStringLiteral("bye"))));
    print("monitor, <img 20000x20000> reason",
        measure(monitor_window, monitor_status, failure_text(image_reason(20000))));
    print("monitor, <b 40px> reason",
        measure(monitor_window, monitor_status,
            failure_text(QStringLiteral("<b style=\"font-size:40px\">OK</b>"))));
    print("baseline, markup read, <img 2000x2000> reason",
        measure(baseline_window, baseline_status, failure_text(image_reason(2000))));
    return 0;
}
