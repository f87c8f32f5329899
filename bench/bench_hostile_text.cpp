// What a hostile close reason costs the window: the real monitor window (its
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
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "resident_memory.h"
#include "stream_status_text.h"
#include "token_monitor.h"

namespace monitor {
namespace {

constexpr int ROUNDS = 5;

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
