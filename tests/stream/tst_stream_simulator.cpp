#include "fake_stream_owner.h"
#include "stream/websocket_client.h"
#include "tokens/token_score.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

using namespace std::chrono_literals;
using monitor::StreamSettings;
using monitor::WebSocketClient;
using monitor::test::FakeStreamOwner;

namespace {

quint16 free_port()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString simulator_path()
{
    return QStringLiteral(STREAM_SIMULATOR_PATH);
}

}  // namespace

// The simulator that `make demo` runs: it must speak the stream's protocol to
// the real client and feed tokens that the monitor can rank.
class TestStreamSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feeds_a_subscribed_client();
    void rejects_bad_arguments_data();
    void rejects_bad_arguments();
};

void TestStreamSimulator::feeds_a_subscribed_client()
{
    const quint16 port = free_port();
    QVERIFY(port != 0);
    QProcess simulator;
    QByteArray notes;
    connect(&simulator, &QProcess::readyReadStandardError, this,
        [&] { notes += simulator.readAllStandardError(); });
    simulator.start(simulator_path(), { QString::number(port), QStringLiteral("42") });
    QVERIFY(simulator.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(notes.contains("serving"), 5000);

    FakeStreamOwner owner;
    StreamSettings settings;
    settings.url = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(port));
    WebSocketClient client(owner, settings);
    client.run();
    const auto update_batches = [&] {
        return std::count_if(owner.batches.begin(), owner.batches.end(),
            [](const auto& batch) { return batch.first == "update_tokens"; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(update_batches() >= 6, 10000);
    client.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), 5000);
    simulator.terminate();
    QVERIFY(simulator.waitForFinished(5000));
    QVERIFY(simulator.readAllStandardOutput().isEmpty());

    const QRegularExpression address(QStringLiteral("^0x[0-9a-f]{40}$"));
    const char* keys[]
        = { "contractAddress", "name", "symbol", "createTime", "exclusive", "progress", "holders",
              "liquidity", "socials", "marketCap", "count", "countBuy", "countSell",
              "holdersTop10Percent", "holdersInsiderPercent", "holdersSniperPercent", "price" };
    int new_tokens = 0;
    int exclusive = 0;
    int scored = 0;
    std::map<std::string, std::set<double>> prices;
    std::map<std::string, std::set<std::int64_t>> buys;
    for (const auto& [kind, batch] : owner.batches) {
        QVERIFY(batch.is_array());
        for (const nlohmann::json& token : batch) {
            for (const char* key : keys) {
                QVERIFY2(token.contains(key), key);
            }
            const std::string contract = token.at("contractAddress").get<std::string>();
            QVERIFY(address.match(QString::fromStdString(contract)).hasMatch());
            QVERIFY(token.at("createTime").is_number_integer());
            QVERIFY(token.at("socials").is_object());
            const double progress = token.at("progress").get<double>();
            QVERIFY(progress >= 0.0 && progress <= 1.0);
            prices[contract].insert(token.at("price").get<double>());
            buys[contract].insert(token.at("countBuy").get<std::int64_t>());
            if (kind == "new_tokens") {
                ++new_tokens;
                exclusive += token.at("exclusive").get<int>() == 1 ? 1 : 0;
                scored += monitor::compute_token_score_100(token) > 0.0 ? 1 : 0;
            }
        }
    }
    const auto moved = [](const auto& values) {
        return std::count_if(values.begin(), values.end(),
            [](const auto& entry) { return entry.second.size() > 1; });
    };
    qInfo("%d new tokens, %d exclusive, %d scored; %d prices and %d buy counts moved", new_tokens,
        exclusive, scored, int(moved(prices)), int(moved(buys)));
    QVERIFY(new_tokens >= 20);  // the snapshot a new subscriber gets, then 1 to 3 a tick
    QVERIFY(exclusive * 2 > new_tokens);
    QVERIFY(scored * 3 > new_tokens);
    QVERIFY(moved(prices) >= 5);
    QVERIFY(moved(buys) >= 5);
}

void TestStreamSimulator::rejects_bad_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no port") << QStringList();
    QTest::newRow("port zero") << QStringList({ QStringLiteral("0") });
    QTest::newRow("port not a number") << QStringList({ QStringLiteral("ws") });
    QTest::newRow("port too large") << QStringList({ QStringLiteral("70000") });
}

void TestStreamSimulator::rejects_bad_arguments()
{
    QFETCH(QStringList, arguments);
    QProcess simulator;
    simulator.start(simulator_path(), arguments);
    QVERIFY(simulator.waitForFinished(5000));
    QCOMPARE(simulator.exitCode(), 2);
    QVERIFY(simulator.readAllStandardError().contains("usage"));
    QVERIFY(simulator.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestStreamSimulator)
#include "tst_stream_simulator.moc"
