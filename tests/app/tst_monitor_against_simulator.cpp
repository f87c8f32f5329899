// The window in this process against the market simulator, with batches of
// bad records mixed into the market: every well-formed token the simulator
// sent ends in the store, each bad record is reported once and skipped, and
// none of them costs the connection.

#include <QLabel>
#include <QtTest>

#include "market/market_model.h"
#include "server/simulator_server.h"
#include "token_monitor.h"

using namespace monitor;
using namespace std::chrono_literals;

class MonitorAgainstSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takes_every_good_token_and_reports_each_bad_record()
    {
        market::MarketRates rates;
        rates.multiplier = 10.0;
        market::MarketModel market(3, rates, 1'700'000'000'000);
        market.run_quietly(120'000);
        simulator::ServerOptions server_options;
        server_options.snapshot_tokens = 100;
        server_options.faults = simulator::FaultSchedule({ simulator::Fault::BadRecords }, true);
        server_options.fault_every = 200ms;
        simulator::SimulatorServer server(market, server_options);
        QVERIFY(server.listen(0));

        QStringList printed;
        MonitorOptions options;
        options.stream.url = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(server.port()));
        options.print = [&printed](const QString& line) { printed.append(line); };
        TokenMonitor window(options);
        window.start_websocket_task();

        QTRY_VERIFY_WITH_TIMEOUT(server.stats().faults_injected >= 10, 20000);
        server.stop_feeding();
        const simulator::SimulatorStats& sent = server.stats();
        const TokenStore& store = window.store();
        const auto missing = [&] {
            std::size_t count = 0;
            for (const std::string& address : sent.tokens_sent)
                count += store.all_tokens_pool().contains(address) ? 0 : 1;
            for (const std::string& address : sent.new_tokens_sent)
                count += store.announced(address) ? 0 : 1;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(missing(), std::size_t(0), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(printed.size(), sent.bad_records_sent, 5000);

        QVERIFY(sent.bad_records_sent >= 80);
        QVERIFY(sent.tokens_sent.size() > 100);
        for (const QString& line : printed)
            QVERIFY2(line.startsWith(QStringLiteral("Caught exception: ")), qPrintable(line));
        QCOMPARE(sent.connections, 1);
        QCOMPARE(sent.subscriptions, 1);
        QCOMPARE(window.status_label()->text(), QStringLiteral("✅ 已连接"));
        QCOMPARE(window.ws_client().state(), WebSocketClient::State::Receiving);
    }
};

QTEST_MAIN(MonitorAgainstSimulatorTest)
#include "tst_monitor_against_simulator.moc"
