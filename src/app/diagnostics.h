#pragma once

#include <functional>

#include <QString>

namespace monitor {

// Where the monitor's own diagnostic lines go: one line per call, no time
// stamp, no level. Production writes to standard output; tests capture.
using DiagnosticWriter = std::function<void(const QString& line)>;

// Writes the line and a newline to standard output as UTF-8, flushed at once
// so that a line is never lost when the process is ended from outside.
void print_to_stdout(const QString& line);

}  // namespace monitor
