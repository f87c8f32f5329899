// Twenty seconds of the simulated market recorded, then replayed ten times
// faster into a second recorder: the same messages byte for byte, in the same
// order, and each at its recorded gap divided by ten. The simulator's bytes
// follow from its seed and start, so the first recording is also checked
// against the market's own messages.

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "serving_port.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

#include "child_process.h"

namespace {

constexpr double SPEED = 10.0;
// A message of the replay never comes before its due time: the recorder
// starts its clock before it connects, and the replay counts from the
// subscription. It may come late on a loaded machine; this much lateness
// still tells a replay at speed 10 from one at speed 1, which would be up
// to 18 s late by its end.
constexpr qint64 ALLOWED_LATENESS_MS = 5000;
const QStringList MARKET = { QStringLiteral("--seed"), QStringLiteral("7"),
    QStringLiteral("--start-ms"), QStringLiteral("1700000000000"),
    QStringLiteral("--warmup-minutes"), QStringLiteral("1") };

QString ws_url(int port)
{
    return QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(port);
}

struct Line {
    qint64 at_ms;
    std::string text;
};

// The whole lines of a recording, live or finished.
std::vector<Line> messages_of(const QString& path)
{
    std::vector<Line> lines;
    std::ifstream file(path.toStdString());
    std::string text;
    while (std::getline(file, text)) {
        // A recorder still writing may have only part of its last line out.
        if (file.eof())
            break;
        const nlohmann::json value = nlohmann::json::parse(text);
        if (value.contains("text"))
            lines.push_back({ value["at_ms"].get<qint64>(), value["text"].get<std::string>() });
    }
    return lines;
}

}  // namespace

class RecordReplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replay_gives_back_the_recording()
    {
        QTemporaryDir dir;
        const QString first_path = dir.filePath(QStringLiteral("market.jsonl"));
        const QString second_path = dir.filePath(QStringLiteral("replayed.jsonl"));

        Child market(QStringLiteral(STREAM_SIMULATOR_PATH),
            MARKET
                + QStringList { QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--snapshot"), QStringLiteral("0") });
        QVERIFY2(market.serving(), market.notes.constData());
        const int market_port = end_to_end::serving_port(market.notes);
        Child first(QStringLiteral(STREAM_RECORDER_PATH),
            { QStringLiteral("--out"), first_path, QStringLiteral("--url"), ws_url(market_port),
                QStringLiteral("--minutes"), QString::number(20.0 / 60.0, 'g', 12) });
        QVERIFY(first.process.waitForFinished(60000));
        QCOMPARE(first.process.exitCode(), 0);
        first.notes += first.process.readAllStandardError();
        const std::vector<Line> recorded = messages_of(first_path);
        QVERIFY2(recorded.size() > 50, first.notes.constData());
        QVERIFY2(
            first.notes.contains(QByteArray::number(qulonglong(recorded.size())) + " messages, "),
            first.notes.constData());
        QVERIFY2(first.notes.contains(" bytes, 0 reconnects, "), first.notes.constData());

        // The texts are the market's own messages, a run of them without a gap.
        QProcess printer;
        printer.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            MARKET + QStringList { QStringLiteral("--print"), QStringLiteral("1500") });
        QVERIFY(printer.waitForFinished(60000));
        const QList<QByteArray> printed = printer.readAllStandardOutput().split('\n');
        const auto start = std::find(
            printed.begin(), printed.end(), QByteArray::fromStdString(recorded.front().text));
        QVERIFY(start != printed.end());
        QVERIFY(printed.end() - start > qsizetype(recorded.size()));
        for (std::size_t i = 0; i < recorded.size(); ++i)
            QVERIFY2(QByteArray::fromStdString(recorded[i].text) == *(start + qsizetype(i)),
                qPrintable(QString::number(i)));

        Child replay(QStringLiteral(STREAM_SIMULATOR_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--replay"), first_path,
                QStringLiteral("--speed"), QString::number(SPEED) });
        QVERIFY2(replay.serving(), replay.notes.constData());
        const int replay_port = end_to_end::serving_port(replay.notes);
        Child second(QStringLiteral(STREAM_RECORDER_PATH),
            { QStringLiteral("--out"), second_path, QStringLiteral("--url"), ws_url(replay_port) });
        QTRY_COMPARE_WITH_TIMEOUT(messages_of(second_path).size(), recorded.size(), 30000);
        QTest::qWait(300);  // nothing more may follow
        QCOMPARE(second.stop(SIGTERM), 0);

        const std::vector<Line> replayed = messages_of(second_path);
        QCOMPARE(replayed.size(), recorded.size());
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            QVERIFY2(replayed[i].text == recorded[i].text, qPrintable(QString::number(i)));
            const qint64 due
                = qint64(std::ceil(double(recorded[i].at_ms - recorded.front().at_ms) / SPEED));
            QVERIFY2(replayed[i].at_ms >= due && replayed[i].at_ms <= due + ALLOWED_LATENESS_MS,
                qPrintable(QStringLiteral("message %1 at %2 ms, due at %3 ms")
                               .arg(i)
                               .arg(replayed[i].at_ms)
                               .arg(due)));
        }
    }
};

QTEST_GUILESS_MAIN(RecordReplayTest)
#include "tst_record_replay.moc"
