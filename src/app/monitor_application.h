#pragma once

#include <QApplication>

#include "shared/diagnostics.h"

namespace monitor {

// The application object. Its notify() is the failure hook of the event loop:
// an exception that escapes a slot or an event handler ends there, is
// reported, and the loop goes on instead of the process aborting.
class MonitorApplication final : public QApplication {
    Q_OBJECT
public:
    MonitorApplication(int& argc, char** argv, DiagnosticWriter print = print_to_stdout);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    DiagnosticWriter print_;
};

}  // namespace monitor
