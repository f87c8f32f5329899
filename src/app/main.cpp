// Process entry of the token monitor.

#include <exception>
#include <memory>

#include <QString>

#include "diagnostics.h"
#include "monitor_application.h"
#include "termination_signals.h"
#include "token_monitor.h"

int main(int argc, char** argv)
{
    using namespace monitor;
    ignore_broken_pipe();
    MonitorApplication app(argc, argv);
    TerminationSignals termination;

    std::unique_ptr<TokenMonitor> window;
    std::exception_ptr failure;
    try {
        window = std::make_unique<TokenMonitor>();
        QObject::connect(&termination, &TerminationSignals::termination_requested, window.get(),
            &QWidget::close);
        window->showMaximized();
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
