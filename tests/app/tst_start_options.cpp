// The monitor's command line: what it reads into a run, and what the real
// binary answers without a window (exit codes, which stream gets what).

#include "start_options.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace std::chrono_literals;
using monitor::read_start_options;

namespace {

QStringList command(const QStringList& options)
{
    return QStringList { QStringLiteral("token-monitor") } + options;
}

struct Answer {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// The real binary with no display at all: a window or an application of
// widgets would fail to start.
Answer run_binary(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MONITOR_PATH), arguments);
    Answer answer;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return answer;
    }
    answer.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    answer.out = process.readAllStandardOutput();
    answer.err = process.readAllStandardError();
    return answer;
}

}  // namespace

class TestStartOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_a_run();
    void refuses_data();
    void refuses();
    void binary_answers_without_a_window_data();
    void binary_answers_without_a_window();
};

void TestStartOptions::reads_a_run()
{
    const monitor::StartReading plain = read_start_options(command({}));
    QVERIFY(plain.run.has_value());
    QVERIFY(!plain.run->stream_url.has_value());
    QVERIFY(!plain.run->trace && !plain.run->alerts_on && !plain.run->strict_rule);
    QVERIFY(!plain.run->retry_pause.has_value());

    const monitor::StartReading test_run
        = read_start_options(command({ QStringLiteral("--stream-url"),
            QStringLiteral("ws://127.0.0.1:4567/ws?meme"), QStringLiteral("--retry-pause-ms"),
            QStringLiteral("1000"), QStringLiteral("--silence-timeout-ms"), QStringLiteral("10000"),
            QStringLiteral("--trace-pool"), QStringLiteral("--alerts-on") }));
    QVERIFY(test_run.run.has_value());
    QCOMPARE(*test_run.run->stream_url, QUrl(QStringLiteral("ws://127.0.0.1:4567/ws?meme")));
    QCOMPARE(*test_run.run->retry_pause, 1000ms);
    QCOMPARE(*test_run.run->silence_timeout, 10000ms);
    QVERIFY(!test_run.run->ping_interval.has_value());
    QVERIFY(test_run.run->trace && test_run.run->trace_pool_addresses);
    QVERIFY(test_run.run->alerts_on && !test_run.run->strict_rule);
    QVERIFY(test_run.to_stdout.isEmpty() && test_run.to_stderr.isEmpty());
}

void TestStartOptions::refuses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("says");

    QTest::newRow("unknown option")
        << QStringList { QStringLiteral("--bogus") } << QStringLiteral("bogus");
    QTest::newRow("stray argument")
        << QStringList { QStringLiteral("extra") } << QStringLiteral("extra");
    QTest::newRow("remote stream")
        << QStringList { QStringLiteral("--stream-url"), QStringLiteral("wss://example.com/ws") }
        << QStringLiteral("example.com");
    QTest::newRow("stream not a WebSocket")
        << QStringList { QStringLiteral("--stream-url"), QStringLiteral("http://127.0.0.1:80/") }
        << QStringLiteral("http://127.0.0.1");
    QTest::newRow("time not a number") << QStringList { QStringLiteral("--retry-pause-ms"),
        QStringLiteral("soon") } << QStringLiteral("retry-pause-ms");
    QTest::newRow("time of zero") << QStringList { QStringLiteral("--ping-timeout-ms"),
        QStringLiteral("0") } << QStringLiteral("ping-timeout-ms");
    QTest::newRow("value missing")
        << QStringList { QStringLiteral("--stream-url") } << QStringLiteral("stream-url");
}

void TestStartOptions::refuses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, says);

    const monitor::StartReading reading = read_start_options(command(options));

    QVERIFY(!reading.run.has_value());
    QCOMPARE(reading.exit_code, 2);
    QVERIFY(reading.to_stdout.isEmpty());
    QVERIFY2(reading.to_stderr.contains(says), qPrintable(reading.to_stderr));
    QVERIFY2(reading.to_stderr.contains(QStringLiteral("--help")), qPrintable(reading.to_stderr));
}

void TestStartOptions::binary_answers_without_a_window_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    // The usage speaks Qt's Chinese catalogue, as the window does.
    QTest::addColumn<QByteArray>("out_start");  // empty: nothing on stdout
    QTest::addColumn<QByteArray>("err_part");  // empty: nothing on stderr

    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << 0 << QByteArray("用法：")
                            << QByteArray();
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << 0 << QByteArray("用法：")
                        << QByteArray();
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << 0
                               << QByteArray("Korvanebsc打狗监控 1.2\n") << QByteArray();
    QTest::newRow("unknown option")
        << QStringList { QStringLiteral("--bogus") } << 2 << QByteArray() << QByteArray("用法：");
}

void TestStartOptions::binary_answers_without_a_window()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, out_start);
    QFETCH(QByteArray, err_part);

    const Answer answer = run_binary(arguments);

    QCOMPARE(answer.exit_code, exit_code);
    if (out_start.isEmpty())
        QCOMPARE(answer.out, QByteArray());
    else
        QVERIFY2(answer.out.startsWith(out_start), answer.out.constData());
    // No diagnostic line of a run: neither its closing lines nor a failure.
    QVERIFY2(!answer.out.contains("Event loop closed."), answer.out.constData());
    if (err_part.isEmpty())
        QCOMPARE(answer.err, QByteArray());
    else
        QVERIFY2(answer.err.contains(err_part), answer.err.constData());
    // The developers' options stay out of the usage.
    QVERIFY(!answer.out.contains("--stream-url") && !answer.err.contains("--stream-url"));
}

QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_start_options.moc"
