// The real binary, offscreen, against the market simulator on loopback. It
// must connect, subscribe, fill its tables, live through every fault the
// simulator injects with the texts and pauses the client prescribes, and
// close on SIGTERM and SIGINT with its three lines.

#include <QDir>

#include "end_to_end_run.h"

using namespace end_to_end;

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
            failure.arg(QStringLiteral("连接中断，未经关闭握手*")),
            CONNECTING,
            CONNECTED,  // dropped
            CONNECTING,
            CONNECTED,  // normal close: at once, no failure text
            SILENT,  // the simulator stops reading and sending
            failure.arg(QStringLiteral("心跳超时: 5 秒内未收到服务器回应")),
            CONNECTING,
            CONNECTED,  // unanswered pings
            failure.arg(QStringLiteral("消息过大，本机已拒收并断开连接 (1009: *)")),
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

    // Nothing kept unless asked: a whole run leaves the config folder empty.
    void a_run_reads_and_writes_no_settings_file()
    {
        Run run;
        QVERIFY(run.config_home.isValid());
        QVERIFY2(run.start_simulator({}), run.simulator_notes.constData());
        QVERIFY(run.start_monitor());
        QTRY_VERIFY_WITH_TIMEOUT(run.tables_filled(), 20000);
        QCOMPARE(end_with_signal(run.monitor, SIGTERM), CLOSE_LINES);
        QCOMPARE(QDir(run.config_home.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QVERIFY(!run.monitor_stderr.contains("token-monitor.conf"));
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
