#pragma once

#include <QString>

#include "shared/diagnostics.h"

namespace monitor {

// The last catch point for failures that nobody else collected. Reports whose
// text mentions "destroy" or "Future completed" are noise of a shutdown and
// stay silent; everything else becomes one "Caught exception: {msg}" line,
// with {msg} escaped and cut to one short line (one_line_text).
void handle_exception(const QString& message, const DiagnosticWriter& print);

}  // namespace monitor
