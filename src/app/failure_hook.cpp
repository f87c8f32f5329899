/*
 * Searches the whole text, case-sensitively, before one_line_text cuts it, so a late marker still
 * silences the report.
 */
#include "failure_hook.h"

namespace monitor {

void handle_exception(const QString& message, const DiagnosticWriter& print)
{
    if (message.contains(QStringLiteral("destroy"))
        || message.contains(QStringLiteral("Future completed")))
        return;
    print(QStringLiteral("Caught exception: ") + one_line_text(message));
}

}  // namespace monitor
