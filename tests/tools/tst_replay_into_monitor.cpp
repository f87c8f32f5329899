// A recording replayed into the monitor's end-to-end build: the tables fill
// and the pool holds exactly the tokens of the recording.

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "end_to_end_arguments.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <set>

#include "child_process.h"

namespace {

// Every address the recording's routed batches carry: what the pool keeps.
std::set<std::string> addresses_in(const QString& path)
{
    // The set drops repeated addresses and keeps them in byte order, which addresses_line() needs
    // for its digest.
    std::set<std::string> addresses;
    std::ifstream file(path.toStdString());
    std::string line;
    while (std::getline(file, line)) {
        // A line that is not JSON throws here. The text inside it is parsed without exceptions
        // instead: a broken one becomes a discarded value, which is_object() turns away.
        const nlohmann::json entry = nlohmann::json::parse(line);
        // Event lines such as a reconnect carry no text and add nothing to the pool.
        if (!entry.contains("text"))
            continue;
        const nlohmann::json message
            = nlohmann::json::parse(entry["text"].get<std::string>(), nullptr, false);
        if (!message.is_object() || !message.contains("d") || !message["d"].is_array())
            continue;
        // Records without a string address are passed over, so one odd record does not lose the
        // rest of its batch.
        for (const nlohmann::json& record : message["d"]) {
            if (record.is_object() && record.contains("contractAddress")
                && record["contractAddress"].is_string())
                addresses.insert(record["contractAddress"].get<std::string>());
        }
    }
    return addresses;
}

// As the end-to-end trace writes it: count, then a digest of the sorted addresses.
QString addresses_line(const std::set<std::string>& addresses)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const std::string& address : addresses)
        digest.addData(QByteArray::fromStdString(address + "\n"));
    // For 400 addresses the result is "addresses 400 " and then the 40 hex digits of the SHA-1
    // digest. The newline after each address keeps ab, c apart from a, bc.
    return QStringLiteral("addresses %1 %2")
        .arg(addresses.size())
        .arg(QString::fromLatin1(digest.result().toHex()));
}

}  // namespace

class ReplayIntoMonitorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_monitor_stores_the_recorded_tokens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("market.jsonl"));
        {
            Child market(QStringLiteral(STREAM_SIMULATOR_PATH),
                { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                    QStringLiteral("11"), QStringLiteral("--multiplier"), QStringLiteral("5"),
                    QStringLiteral("--warmup-minutes"), QStringLiteral("5"),
                    QStringLiteral("--snapshot"), QStringLiteral("400") });
            QVERIFY2(market.serving(), market.notes.constData());
            const int port = end_to_end::serving_port(market.notes);
            Child recorder(QStringLiteral(STREAM_RECORDER_PATH),
                { QStringLiteral("--out"), path, QStringLiteral("--minutes"),
                    QStringLiteral("0.04"), QStringLiteral("--url"),
                    QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(port) });
            QVERIFY(recorder.process.waitForFinished(30000));
            QCOMPARE(recorder.process.exitCode(), 0);
        }
        const std::set<std::string> recorded = addresses_in(path);
        QVERIFY2(recorded.size() >= 400, qPrintable(QString::number(recorded.size())));
        const QString expected = addresses_line(recorded);

        Child replay(QStringLiteral(STREAM_SIMULATOR_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--replay"), path,
                QStringLiteral("--speed"), QStringLiteral("4") });
        QVERIFY2(replay.serving(), replay.notes.constData());
        Child monitor(QStringLiteral(MONITOR_END_TO_END_PATH),
            end_to_end::monitor_arguments(end_to_end::serving_port(replay.notes)));

        static const QRegularExpression filled(
            QStringLiteral("^trace \\d+ tables 100 50 pool "), QRegularExpression::MultilineOption);
        QTRY_VERIFY2_WITH_TIMEOUT(monitor.notes.contains(expected.toUtf8())
                && filled.match(QString::fromUtf8(monitor.notes)).hasMatch(),
            monitor.notes.right(600).constData(), 30000);
        QTest::qWait(500);
        QVERIFY2(!monitor.notes.contains("status ❌"), monitor.notes.right(600).constData());

        ::kill(static_cast<pid_t>(monitor.process.processId()), SIGTERM);
        QVERIFY(monitor.process.waitForFinished(15000));
        QCOMPARE(monitor.process.exitCode(), 0);
        // The pool stayed as the recording left it: its last line is the expected one.
        const QStringList pool_lines = QString::fromUtf8(monitor.notes)
                                           .split(QLatin1Char('\n'))
                                           .filter(QStringLiteral(" addresses "));
        QVERIFY(!pool_lines.isEmpty());
        QVERIFY2(pool_lines.last().endsWith(expected), qPrintable(pool_lines.last()));
    }
};

QTEST_GUILESS_MAIN(ReplayIntoMonitorTest)
#include "tst_replay_into_monitor.moc"
