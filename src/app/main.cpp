// Process entry of the token monitor.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <QAction>
#include <QCoreApplication>
#include <QString>

#include "end_to_end_trace.h"
#include "kept_settings.h"
#include "monitor_application.h"
#include "qt_catalogue.h"
#include "rule_alerts.h"
#include "shared/diagnostics.h"
#include "shared/termination_signals.h"
#include "start_options.h"
#include "token_monitor.h"
#include "tokens/token_rule.h"

namespace {

monitor::MonitorOptions monitor_options(const monitor::StartOptions& start)
{
    monitor::MonitorOptions options;
    options.settings_file = monitor::kept_settings_file();
    monitor::StreamSettings& stream = options.stream;
    if (start.stream_url)
        stream.url = *start.stream_url;
    stream.ping_interval = start.ping_interval.value_or(stream.ping_interval);
    stream.ping_timeout = start.ping_timeout.value_or(stream.ping_timeout);
    stream.retry_pause = start.retry_pause.value_or(stream.retry_pause);
    stream.silence_warning = start.silence_warning.value_or(stream.silence_warning);
    stream.silence_timeout = start.silence_timeout.value_or(stream.silence_timeout);
    return options;
}

// The switches a trader would set from the menu, set before the first show.
void apply_start_switches(monitor::TokenMonitor& window, const monitor::StartOptions& start)
{
    using namespace monitor;
    if (start.trace)
        trace_for_end_to_end_test(window, start.trace_pool_addresses);
    if (start.strict_rule) {
        window.rule_alerts().set_rule(strict_anti_rug_rule());
        window.rule_alerts().actions().filter->setChecked(true);
    }
    if (start.alerts_on || start.strict_rule)
        window.rule_alerts().actions().alerts->setChecked(true);
}

// The command line, read before any window: --help, --version and a bad
// option are answered without a display, a window or a connection.
std::optional<monitor::StartOptions> read_command_line(int& argc, char** argv, int& exit_code)
{
    if (argc <= 1)
        return monitor::StartOptions {};
    QCoreApplication reading(argc, argv);
    monitor::install_qt_catalogue(reading);
    monitor::StartReading answer = monitor::read_start_options(QCoreApplication::arguments());
    if (answer.run)
        return answer.run;
    // The usage is the trader's own request, so --help writes on stdout.
    std::fputs(answer.to_stdout.toUtf8().constData(), stdout);
    std::fputs(answer.to_stderr.toUtf8().constData(), stderr);
    exit_code = answer.exit_code;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace monitor;
    ignore_broken_pipe();
    int exit_code = 0;
    const std::optional<StartOptions> start = read_command_line(argc, argv, exit_code);
    if (!start)
        return exit_code;
    MonitorApplication app(argc, argv);
    TerminationSignals termination;

    std::unique_ptr<TokenMonitor> window;
    std::exception_ptr failure;
    try {
        window = std::make_unique<TokenMonitor>(monitor_options(*start));
        apply_start_switches(*window, *start);
        QObject::connect(&termination, &TerminationSignals::termination_requested, window.get(),
            &QWidget::close);
        window->show_at_start();
        window->start_websocket_task();
        app.exec();
        // The window is closed for good; a late signal must not close it again.
        QObject::disconnect(&termination, nullptr, window.get(), nullptr);
    } catch (...) {
        failure = std::current_exception();
    }

    print_to_stdout(QStringLiteral("Event loop closed."));
    if (window)
        window->finish_websocket_task();

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            qCritical("token-monitor: %s", e.what());
        } catch (...) {
            qCritical("token-monitor: unknown failure");
        }
        return 1;
    }
    return 0;
}
