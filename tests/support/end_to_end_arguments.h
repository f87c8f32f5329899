#pragma once

// The real monitor against a simulator on loopback: the simulator listens on
// a port the kernel chooses and names it in its "serving" note; the monitor
// is handed that address and short timings on its command line.

#include <QString>
#include <QStringList>

#include "serving_port.h"

namespace end_to_end {

// A 1 s retry pause, a ping every second answered within 5 s, a silence
// warned of and ended after the build's test figures, the status line,
// tables and pool traced on stderr; `extra` after them.
inline QStringList monitor_arguments(int port, const QStringList& extra = {})
{
    return QStringList { QStringLiteral("--stream-url"),
        QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(port), QStringLiteral("--ping-interval-ms"),
        QStringLiteral("1000"), QStringLiteral("--ping-timeout-ms"), QStringLiteral("5000"),
        QStringLiteral("--retry-pause-ms"), QString::number(MONITOR_END_TO_END_RETRY_PAUSE_MS),
        QStringLiteral("--silence-warning-ms"),
        QString::number(MONITOR_END_TO_END_SILENCE_WARNING_MS),
        QStringLiteral("--silence-timeout-ms"),
        QString::number(MONITOR_END_TO_END_SILENCE_TIMEOUT_MS), QStringLiteral("--trace-pool") }
    + extra;
}

}  // namespace end_to_end
