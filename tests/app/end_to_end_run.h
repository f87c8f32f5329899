#pragma once

// What the end-to-end tests share: the simulator and the monitor as child
// processes with everything they write collected, the monitor's trace read
// back, the texts of its status line and its three closing lines. The real
// binary is given the simulator's address, a 1 s retry pause, a ping every
// second answered within 5 s, a silence warned of after 3 s and ended after
// 10 s, and a trace of its status line and tables on stderr.

#include <csignal>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "end_to_end_arguments.h"

namespace end_to_end {

const QString CONNECTING = QStringLiteral("正在连接...");
const QString CONNECTED = QStringLiteral("✅ 已连接");
const QString CLOSING = QStringLiteral("正在关闭...");
constexpr int RETRY_PAUSE_MS = MONITOR_END_TO_END_RETRY_PAUSE_MS;
constexpr int SILENCE_WARNING_MS = MONITOR_END_TO_END_SILENCE_WARNING_MS;
constexpr int SILENCE_TIMEOUT_MS = MONITOR_END_TO_END_SILENCE_TIMEOUT_MS;
const QString SILENT
    = QStringLiteral("⚠ 已连接，但 %1 秒未收到数据").arg(SILENCE_WARNING_MS / 1000);
const QByteArray CLOSE_LINES = "Close event triggered. Shutting down...\n"
                               "Cancelling background task...\n"
                               "Event loop closed.\n";

struct TraceLine {
    qint64 ms;
    QString kind;  // "status" or "tables"
    QString text;
};

// The simulator and the monitor, with everything they write collected.
class Run : public QObject {
    Q_OBJECT
public:
    QProcess simulator;
    QProcess monitor;
    QByteArray simulator_notes;
    QByteArray monitor_stderr;
    // The monitor's XDG config folder: its own, so no kept settings of the
    // machine's user reach the run.
    QTemporaryDir config_home;

    bool start_simulator(const QStringList& extra)
    {
        connect(&simulator, &QProcess::readyReadStandardError, this,
            [this] { simulator_notes += simulator.readAllStandardError(); });
        simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                QStringLiteral("11"), QStringLiteral("--multiplier"), QStringLiteral("5"),
                QStringLiteral("--warmup-minutes"), QStringLiteral("5"),
                QStringLiteral("--snapshot"), QStringLiteral("400") }
                + extra);
        // A simulator that cannot listen ends at once.
        return simulator.waitForStarted(5000)
            && QTest::qWaitFor(
                [this] {
                    return simulator_notes.contains("serving")
                        || simulator.state() == QProcess::NotRunning;
                },
                20000)
            && simulator_notes.contains("serving");
    }

    bool start_monitor()
    {
        connect(&monitor, &QProcess::readyReadStandardError, this,
            [this] { monitor_stderr += monitor.readAllStandardError(); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home.path());
        monitor.setProcessEnvironment(environment);
        monitor.start(QStringLiteral(MONITOR_END_TO_END_PATH),
            monitor_arguments(serving_port(simulator_notes)));
        return monitor.waitForStarted(5000);
    }

    int subscriptions() const { return int(simulator_notes.count("client subscribed")); }

    QList<TraceLine> trace() const
    {
        QList<TraceLine> lines;
        static const QRegularExpression pattern(QStringLiteral("^trace (\\d+) (\\w+) (.*)$"));
        for (const QString& line : QString::fromUtf8(monitor_stderr).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                lines.append(
                    { match.captured(1).toLongLong(), match.captured(2), match.captured(3) });
        }
        return lines;
    }

    QList<TraceLine> statuses() const
    {
        QList<TraceLine> statuses;
        for (const TraceLine& line : trace()) {
            if (line.kind == QStringLiteral("status"))
                statuses.append(line);
        }
        return statuses;
    }

    bool tables_filled() const
    {
        for (const TraceLine& line : trace()) {
            if (line.kind == QStringLiteral("tables")
                && line.text.startsWith(QStringLiteral("100 50 pool")))
                return true;
        }
        return false;
    }

    ~Run() override
    {
        for (QProcess* process : { &monitor, &simulator }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

// Sends the signal and checks a clean end; returns standard output.
inline QByteArray end_with_signal(QProcess& monitor, int signal_number)
{
    if (::kill(static_cast<pid_t>(monitor.processId()), signal_number) != 0)
        return "kill failed";
    if (!monitor.waitForFinished(15000))
        return "no end after the signal";
    if (monitor.exitStatus() != QProcess::NormalExit || monitor.exitCode() != 0)
        return "exit code " + QByteArray::number(monitor.exitCode());
    return monitor.readAllStandardOutput();
}

}  // namespace end_to_end
