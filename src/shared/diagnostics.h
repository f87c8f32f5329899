#pragma once

#include <functional>

#include <QString>

namespace monitor {

// Where the monitor's own diagnostic lines go: one line per call, no time
// stamp, no level. Production writes to standard output; tests capture.
using DiagnosticWriter = std::function<void(const QString& line)>;

// Writes the line and a newline to standard output as UTF-8, flushed at once
// so that a line is never lost when the process is ended from outside. A
// standard output that its reader has closed drops the line; the monitor runs on.
void print_to_stdout(const QString& line);

// Longest piece of received text that one diagnostic line carries.
inline constexpr qsizetype MAX_DIAGNOSTIC_TEXT = 200;

// A text from the stream made safe for a single diagnostic line: control
// characters below U+0020, DEL, the C1 controls and the separators U+2028 and
// U+2029 become visible escapes ("\n", "\r", "\t", "\u001b"), and the result
// is cut to MAX_DIAGNOSTIC_TEXT characters, ending in "..." when cut, so a
// received text can neither start a forged line nor flood the output.
QString one_line_text(const QString& received);

}  // namespace monitor
