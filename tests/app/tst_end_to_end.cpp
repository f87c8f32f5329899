// The real binary, offscreen, against the market simulator on loopback: it is
// built from the monitor's main with the simulator's address, a 1 s retry
// pause, a ping every second answered within 5 s, a silence warned of after
// 3 s and ended after 10 s, and a trace of its status line and tables on
// stderr. It must connect, subscribe, fill its tables, live through every
// fault the simulator injects with the texts and pauses the client
// prescribes, tell a silent feed from a live one, and close on SIGTERM and
// SIGINT with its three lines.

#include <csignal>

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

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
public:
    QProcess simulator;
    QProcess monitor;
    QByteArray simulator_notes;
    QByteArray monitor_stderr;

    bool start_simulator(const QStringList& extra)
    {
        connect(&simulator, &QProcess::readyReadStandardError, this,
            [this] { simulator_notes += simulator.readAllStandardError(); });
        simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            QStringList { QStringLiteral("--port"), QString::number(MONITOR_END_TO_END_PORT),
                QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--multiplier"),
                QStringLiteral("5"), QStringLiteral("--warmup-minutes"), QStringLiteral("5"),
                QStringLiteral("--snapshot"), QStringLiteral("400") }
                + extra);
        // A simulator that cannot listen (the port taken) ends at once.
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
        monitor.start(QStringLiteral(MONITOR_END_TO_END_PATH), QStringList());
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
QByteArray end_with_signal(QProcess& monitor, int signal_number)
{
    if (::kill(static_cast<pid_t>(monitor.processId()), signal_number) != 0)
        return "kill failed";
    if (!monitor.waitForFinished(15000))
        return "no end after the signal";
    if (monitor.exitStatus() != QProcess::NormalExit || monitor.exitCode() != 0)
        return "exit code " + QByteArray::number(monitor.exitCode());
    return monitor.readAllStandardOutput();
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lives_through_every_fault()
    {
        Run run;
        QVERIFY2(run.start_simulator({ QStringLiteral("--faults"),
                     QStringLiteral("invalid-json,bad-records,drop,close,no-pong,oversized"),
                     QStringLiteral("--fault-every"), QStringLiteral("1.5") }),
            run.simulator_notes.constData());
        QVERIFY(run.start_monitor());

        // Five faults end the connection; each is followed by a new subscription.
        QTRY_COMPARE_WITH_TIMEOUT(run.subscriptions(), 6, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(run.tables_filled(), 10000);
        QCOMPARE(run.simulator_notes.count("fault "), 6);
        QTest::qWait(500);
        const QByteArray out = end_with_signal(run.monitor, SIGTERM);
        QVERIFY2(out.endsWith(CLOSE_LINES), out.right(400).constData());

        // The bad records were reported once each; nothing else was printed.
        const QList<QByteArray> lines = out.left(out.size() - CLOSE_LINES.size()).split('\n');
        QCOMPARE(lines.count() - 1, 8);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith("Caught exception: "), lines[i].constData());

        const QList<TraceLine> statuses = run.statuses();
        QStringList texts;
        for (const TraceLine& status : statuses)
            texts.append(status.text);
        const QString failure = QStringLiteral("❌ 连接断开: %1, 1秒后重试...");
        const QStringList expected_shape = {
            CONNECTING,
            CONNECTED,  // first connection
            failure.arg(QStringLiteral("*parse error*")),
            CONNECTING,
            CONNECTED,  // invalid JSON
            failure.arg(QStringLiteral("connection lost without a closing handshake*")),
            CONNECTING,
            CONNECTED,  // dropped
            CONNECTING,
            CONNECTED,  // normal close: at once, no failure text
            SILENT,  // the simulator stops reading and sending
            failure.arg(QStringLiteral("keep-alive ping not answered within 5000 ms")),
            CONNECTING,
            CONNECTED,  // unanswered pings
            failure.arg(QStringLiteral("connection closed with code 1009*")),
            CONNECTING,
            CONNECTED,  // oversized message
            CLOSING,
        };
        QVERIFY2(
            texts.size() == expected_shape.size(), qPrintable(texts.join(QStringLiteral(" | "))));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto pattern = QRegularExpression::fromWildcard(expected_shape[i],
                Qt::CaseSensitive, QRegularExpression::UnanchoredWildcardConversion);
            QVERIFY2(
                QRegularExpression(QStringLiteral("^") + pattern.pattern() + QStringLiteral("$"))
                    .match(texts[i])
                    .hasMatch(),
                qPrintable(
                    QStringLiteral("%1 in: %2").arg(i).arg(texts.join(QStringLiteral(" | ")))));
        }
        // Each failure text stands for the whole pause before the next attempt.
        for (qsizetype i = 0; i + 1 < statuses.size(); ++i) {
            if (statuses[i].text.startsWith(QStringLiteral("❌")))
                QVERIFY2(statuses[i + 1].ms - statuses[i].ms >= RETRY_PAUSE_MS - 1,
                    qPrintable(QString::number(statuses[i + 1].ms - statuses[i].ms)));
        }
    }

    // A feed that answers pings and sends nothing: warned of, then ended like
    // a lost connection, paused after and dialled again.
    void tells_a_silent_feed_from_a_live_one()
    {
        Run run;
        QVERIFY2(
            run.start_simulator({ QStringLiteral("--silent") }), run.simulator_notes.constData());
        QVERIFY(run.start_monitor());
        QTRY_COMPARE_WITH_TIMEOUT(run.subscriptions(), 2, 60000);
        QCOMPARE(end_with_signal(run.monitor, SIGTERM), CLOSE_LINES);

        const QList<TraceLine> statuses = run.statuses();
        QStringList texts;
        for (const TraceLine& status : statuses)
            texts.append(status.text);
        QCOMPARE(texts,
            QStringList({ CONNECTING, CONNECTED, SILENT,
                QStringLiteral("❌ 连接断开: %1 秒未收到数据, 1秒后重试...")
                    .arg(SILENCE_TIMEOUT_MS / 1000),
                CONNECTING, CONNECTED, CLOSING }));
        QVERIFY(statuses[2].ms - statuses[1].ms >= SILENCE_WARNING_MS - 1);
        QVERIFY(statuses[3].ms - statuses[1].ms >= SILENCE_TIMEOUT_MS - 1);
        QVERIFY(statuses[4].ms - statuses[3].ms >= RETRY_PAUSE_MS - 1);
        for (const TraceLine& line : run.trace()) {
            if (line.kind == QStringLiteral("tables"))
                QCOMPARE(line.text, QStringLiteral("0 0 pool 0"));
        }
    }

    void ends_on_signal_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void ends_on_signal()
    {
        QFETCH(int, signal_number);
        Run run;
        QVERIFY2(run.start_simulator({}), run.simulator_notes.constData());
        QVERIFY(run.start_monitor());
        QTRY_VERIFY_WITH_TIMEOUT(run.tables_filled(), 20000);
        QCOMPARE(run.subscriptions(), 1);

        QCOMPARE(end_with_signal(run.monitor, signal_number), CLOSE_LINES);
        QStringList texts;
        for (const TraceLine& status : run.statuses())
            texts.append(status.text);
        QCOMPARE(texts, QStringList({ CONNECTING, CONNECTED, CLOSING }));
        QTRY_VERIFY_WITH_TIMEOUT(
            run.simulator_notes.contains("client disconnected (close code 1000)"), 5000);
    }

    // `token-monitor | head -0`: the reader is gone before the monitor
    // prints. Its lines are dropped; a SIGPIPE must not end it.
    void survives_a_closed_standard_output()
    {
        Run run;
        QVERIFY2(run.start_simulator({}), run.simulator_notes.constData());
        QVERIFY(run.start_monitor());
        run.monitor.closeReadChannel(QProcess::StandardOutput);
        QTRY_VERIFY_WITH_TIMEOUT(run.tables_filled(), 20000);
        QCOMPARE(run.monitor.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(run.monitor.processId()), SIGTERM), 0);
        QVERIFY2(run.monitor.waitForFinished(15000), "the monitor did not end after the signal");
        QCOMPARE(run.monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.monitor.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
