#include "monitor_application.h"

#include <exception>
#include <utility>

#include "failure_hook.h"
#include "qt_catalogue.h"

namespace monitor {

MonitorApplication::MonitorApplication(int& argc, char** argv, DiagnosticWriter print)
    : QApplication(argc, argv)
    , print_(std::move(print))
{
    install_qt_catalogue(*this);
}

bool MonitorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        handle_exception(QString::fromUtf8(failure.what()), print_);
    } catch (...) {
        handle_exception(QStringLiteral("unknown failure"), print_);
    }
    return false;
}

}  // namespace monitor
