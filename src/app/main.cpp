// Process entry of the token monitor.

#include <exception>
#include <memory>

#include <QAction>
#include <QString>

#include "end_to_end_trace.h"
#include "kept_settings.h"
#include "monitor_application.h"
#include "rule_alerts.h"
#include "shared/diagnostics.h"
#include "shared/termination_signals.h"
#include "token_monitor.h"
#include "tokens/token_rule.h"

namespace {

// The production binary takes the defaults. The end-to-end test binary is
// this main built with a loopback endpoint, shorter keep-alive, retry and
// silence timings, and a trace on stderr; nothing of it is read at run time.
// The traced binary of the flood run is the production main with that trace.
monitor::MonitorOptions options_of_this_build()
{
    monitor::MonitorOptions options;
    options.settings_file = monitor::kept_settings_file();
#ifdef MONITOR_END_TO_END
    options.stream.url = QUrl(QStringLiteral(MONITOR_END_TO_END_URL));
    options.stream.ping_interval = std::chrono::milliseconds(MONITOR_END_TO_END_PING_INTERVAL_MS);
    options.stream.ping_timeout = std::chrono::milliseconds(MONITOR_END_TO_END_PING_TIMEOUT_MS);
    options.stream.retry_pause = std::chrono::milliseconds(MONITOR_END_TO_END_RETRY_PAUSE_MS);
    options.stream.silence_warning
        = std::chrono::milliseconds(MONITOR_END_TO_END_SILENCE_WARNING_MS);
    options.stream.silence_timeout
        = std::chrono::milliseconds(MONITOR_END_TO_END_SILENCE_TIMEOUT_MS);
#endif
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace monitor;
    ignore_broken_pipe();
    MonitorApplication app(argc, argv);
    TerminationSignals termination;

    std::unique_ptr<TokenMonitor> window;
    std::exception_ptr failure;
    try {
        window = std::make_unique<TokenMonitor>(options_of_this_build());
#if defined(MONITOR_END_TO_END)
        trace_for_end_to_end_test(*window, true);
#elif defined(MONITOR_TRACE)
        trace_for_end_to_end_test(*window, false);
#endif
#ifdef MONITOR_END_TO_END_ALERTS
        // The alert test's build starts with 提醒 switched on, as a trader
        // would switch it on from the menu.
        window->rule_alerts().actions().alerts->setChecked(true);
#endif
#ifdef MONITOR_START_WITH_RULE
        // The week-old pool's measurement with the rule on: the strict
        // anti-rug preset, the filtered ranking and 提醒, as a trader would
        // set them from the menu.
        window->rule_alerts().set_rule(strict_anti_rug_rule());
        window->rule_alerts().actions().filter->setChecked(true);
        window->rule_alerts().actions().alerts->setChecked(true);
#endif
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
