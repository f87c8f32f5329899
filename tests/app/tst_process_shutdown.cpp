// The real binary, offscreen, closed from outside: a terminal's Ctrl+C or a
// SIGTERM must close the window exactly as the close button does.

#include <csignal>

#include <QProcess>
#include <QtTest>

class ProcessShutdownTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closes_in_order_on_signal_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void closes_in_order_on_signal()
    {
        QFETCH(int, signal_number);
        QProcess monitor;
        monitor.setProgram(QStringLiteral(TOKEN_MONITOR_PATH));
        monitor.start();
        QVERIFY(monitor.waitForStarted(10000));

        // Let it build and show the window and start its stream task.
        QTest::qWait(1500);
        QCOMPARE(monitor.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(monitor.processId()), signal_number), 0);
        QVERIFY2(monitor.waitForFinished(15000), "the monitor did not end after the signal");

        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
        const QByteArray expected = "Close event triggered. Shutting down...\n"
                                    "Cancelling background task...\n"
                                    "Event loop closed.\n";
        QCOMPARE(monitor.readAllStandardOutput(), expected);
    }

    // `token-monitor | head -0`: the reader is gone before the monitor
    // prints. Its lines are dropped; a SIGPIPE must not end it.
    void survives_a_closed_standard_output()
    {
        QProcess monitor;
        monitor.setProgram(QStringLiteral(TOKEN_MONITOR_PATH));
        monitor.start();
        QVERIFY(monitor.waitForStarted(10000));
        monitor.closeReadChannel(QProcess::StandardOutput);

        QTest::qWait(1500);
        QCOMPARE(monitor.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(monitor.processId()), SIGTERM), 0);
        QVERIFY2(monitor.waitForFinished(15000), "the monitor did not end after the signal");

        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ProcessShutdownTest)
#include "tst_process_shutdown.moc"
