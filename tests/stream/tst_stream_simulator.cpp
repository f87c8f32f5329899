// The market simulator behind `make demo`, the end-to-end runs and the soak:
// its records must be the service's, its market must live like the real one,
// its bytes must follow from its seed, and it must speak the protocol to the
// real client over ws:// and wss://.

#include "fake_stream_owner.h"
#include "local_ws_server.h"
#include "market/market_model.h"
#include "stream/market_protocol.h"
#include "stream/websocket_client.h"
#include "tokens/token_score.h"
#include "tokens/token_values.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

using monitor::StreamSettings;
using monitor::WebSocketClient;
using monitor::test::FakeStreamOwner;
using monitor::test::LocalWsServer;
using json = nlohmann::json;

namespace {

// A fixed start in Unix milliseconds keeps the wall clock out of the records. The models get it
// directly and the simulator process through --start-ms.
constexpr std::int64_t START_MS = 1'700'000'000'000;

// The sanitizers slow the market model some twentyfold. There the market
// lives a shorter stretch; every check is a count over the market's own
// time, scaled to the stretch, so it holds at either length.
#ifdef MONITOR_SANITIZED_BUILD
constexpr bool SANITIZED_BUILD = true;
#else
// As a constant rather than a bare macro it can be used in ordinary expressions, and both lengths
// of a test are compiled in either build.
constexpr bool SANITIZED_BUILD = false;
#endif

// The keys a full record must have. Only their presence is checked from this list, so a null value
// passes unless a later check asks for a type.
const char* const RECORD_KEYS[] = { "chainId", "contractAddress", "symbol", "name", "decimals",
    "icon", "price", "priceChange", "marketCap", "liquidity", "volume", "holders", "progress",
    "protocol", "exclusive", "count", "countBuy", "countSell", "holdersTop10Percent",
    "holdersDevPercent", "holdersSniperPercent", "holdersInsiderPercent", "bnHoldingPercent",
    "kolHoldingPercent", "proHoldingPercent", "newWalletHoldingPercent", "bundlerHoldingPercent",
    "devAddress", "devSellPercent", "devMigrateCount", "devPosition", "migrateStatus",
    "migrateTime", "createTime", "tagDevWashTrading", "tagInsiderWashTrading", "tagDevBurnedToken",
    "tagCmcBoost", "paidOnDexScreener", "launchTaxEnable", "taxRate", "socials", "narrativeText" };
const char* const AMOUNT_KEYS[] = { "price", "priceChange", "marketCap", "liquidity", "volume" };
// Shares lie between 0 and 1, both included; 12 per cent is 0.12, and a record with 12 is reported
// as faulty.
const char* const SHARE_KEYS[]
    = { "holdersTop10Percent", "holdersDevPercent", "holdersSniperPercent", "holdersInsiderPercent",
          "bnHoldingPercent", "kolHoldingPercent", "proHoldingPercent", "newWalletHoldingPercent",
          "bundlerHoldingPercent", "devSellPercent", "taxRate" };

quint16 free_port()
{
    // Port 0 lets the system choose a port. The number is read before the probe is destroyed and
    // gives the port back; 0 as the result means that listening failed, and the caller checks for
    // it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString simulator_path()
{
    // The build supplies the path as a string literal in the macro, which is what QStringLiteral
    // needs.
    return QStringLiteral(STREAM_SIMULATOR_PATH);
}

QString cert_path(const char* file)
{
    return QStringLiteral(MONITOR_TEST_DATA_DIR "/certs/") + QString::fromLatin1(file);
}

// A record as the service sends it: every key, amounts as decimal texts,
// shares as fractions, a 42-character address.
QString record_fault(const json& record)
{
    // Returns the text of the first fault, or an empty string for a good record. Presence has to
    // be checked first: operator[] on a const json object must not be given a missing key, and the
    // checks below use it freely.
    for (const char* key : RECORD_KEYS) {
        if (!record.contains(key))
            return QStringLiteral("missing ") + QString::fromLatin1(key);
    }
    // Capital hex digits are refused. The expression is static so that it is compiled once and not
    // for each record.
    static const QRegularExpression address(QStringLiteral("^0x[0-9a-f]{40}$"));
    if (!address.match(QString::fromStdString(record["contractAddress"].get<std::string>()))
             .hasMatch())
        return QStringLiteral("bad address");
    // Accepts "12", "-0.5" and "3.10"; refuses "1e-7", ".5" and an empty text. An amount in
    // exponent form would thus be reported.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    for (const char* key : AMOUNT_KEYS) {
        if (!record[key].is_string()
            || !decimal.match(QString::fromStdString(record[key].get<std::string>())).hasMatch())
            return QString::fromLatin1(key) + QStringLiteral(" is not a decimal text");
    }
    for (const char* key : SHARE_KEYS) {
        // Whole numbers count as numbers too, so a plain 0 or 1 is a valid share.
        if (!record[key].is_number() || record[key].get<double>() < 0
            || record[key].get<double>() > 1)
            return QString::fromLatin1(key) + QStringLiteral(" is not a fraction");
    }
    for (const char* key : { "website", "twitter", "telegram" }) {
        // contains() is false for anything but an object, so a null "socials" is reported here as
        // well.
        if (!record["socials"].contains(key))
            return QStringLiteral("socials without ") + QString::fromLatin1(key);
    }
    if (!record["narrativeText"].contains("en") || !record["narrativeText"].contains("cn"))
        return QStringLiteral("narrativeText without en or cn");
    if (!record["createTime"].is_number_integer() || !record["holders"].is_number_integer())
        return QStringLiteral("createTime or holders not an integer");
    return {};
}

// What a stretch of market looked like, read from its messages.
struct MarketReading {
    int new_tokens = 0;
    int exclusive = 0;
    int scored = 0;
    int price_rises = 0;
    int price_falls = 0;
    int holder_gains = 0;
    int holder_losses = 0;
    int finished = 0;
    int updates = 0;
    // Faults are gathered instead of ending the reading, so the test can show several of them at
    // once.
    QStringList faults;
    // Holds each envelope key that was seen; the test expects both forms to occur in one stretch.
    std::set<std::string> envelopes;

    // Takes one parsed message and sends its records to read_new or read_update. Messages must be
    // read in the order they were sent, because updates are judged against the record built up so
    // far.
    void read(const json& message)
    {
        namespace protocol = monitor::market_protocol;
        const bool named_c = message.contains(protocol::CHANNEL_KEY);
        envelopes.insert(named_c ? protocol::CHANNEL_KEY : protocol::STREAM_KEY);
        const auto name
            = message[named_c ? protocol::CHANNEL_KEY : protocol::STREAM_KEY].get<std::string>();
        for (const json& record : message[protocol::DATA_KEY]) {
            if (name == protocol::NEW_TOKENS_STREAM)
                read_new(record);
            else
                read_update(record);
        }
    }

    // Counts a launch and keeps the full record as the base for later updates. A faulty record is
    // noted and still counted, so a fault does not distort the totals.
    void read_new(const json& record)
    {
        const QString fault = record_fault(record);
        if (!fault.isEmpty())
            faults.append(fault);
        ++new_tokens;
        exclusive += monitor::equals_one(record["exclusive"]) ? 1 : 0;
        scored += monitor::compute_token_score_100(record) > 0 ? 1 : 0;
        known[record["contractAddress"].get<std::string>()] = record;
    }

    // Compares an update with the token as last known and then merges it. All comparisons come
    // before the merge loop; after it the old values would be gone and no change could be seen.
    void read_update(const json& update)
    {
        ++updates;
        const auto address = update["contractAddress"].get<std::string>();
        const auto found = known.find(address);
        if (found == known.end())
            return;  // launched before the reading began
        json& record = found->second;
        // Looks at the state before this update. The update that brings progress to one passes,
        // and any further one for the same token is a fault.
        if (monitor::equals_one(record["progress"]))
            faults.append(QStringLiteral("update after the token finished"));
        // Prices are texts and must be compared as numbers: as text "10" would rank below "9".
        // Going from "1.5" to "1.2" counts as one fall. An update without a price leaves both
        // counters alone.
        if (update.contains("price")) {
            const double before = monitor::coerce_float(record["price"]);
            const double after = monitor::coerce_float(update["price"]);
            price_rises += after > before ? 1 : 0;
            price_falls += after < before ? 1 : 0;
        }
        // An update may leave the count out. An equal count is not caught here but by the check
        // for unchanged values below.
        if (update.contains("countBuy") && update["countBuy"] < record["countBuy"])
            faults.append(QStringLiteral("countBuy went down"));
        if (update.contains("holders")) {
            holder_gains += update["holders"] > record["holders"] ? 1 : 0;
            holder_losses += update["holders"] < record["holders"] ? 1 : 0;
        }
        // An update should carry only what changed. The address is exempt because it says which
        // token is meant.
        for (const auto& [key, value] : update.items()) {
            if (key != "contractAddress" && record[key] == value)
                faults.append(
                    QStringLiteral("update carries unchanged ") + QString::fromStdString(key));
            record[key] = value;
        }
        // Read after the merge, so the very update that completes the token is the one that counts
        // it.
        finished += monitor::equals_one(record["progress"]) ? 1 : 0;
    }

    // The latest merged record of each token, by contract address.
    std::map<std::string, json> known;
};

}  // namespace

class TestStreamSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void market_lives_like_the_real_one();
    void launches_at_the_busiest_days_rate();
    void same_seed_same_bytes();
    void quiet_warmup_leaves_the_same_market();
    void updates_carry_whole_records_when_asked_data();
    void updates_carry_whole_records_when_asked();
    void week_old_tokens_come_before_the_snapshot();
    void serves_a_subscribed_client_data();
    void serves_a_subscribed_client();
    void rejects_bad_arguments_data();
    void rejects_bad_arguments();
    void help_prints_the_usage_data();
    void help_prints_the_usage();
};

void TestStreamSimulator::market_lives_like_the_real_one()
{
    constexpr int MINUTES = SANITIZED_BUILD ? 2 : 20;
    market::MarketModel model(7, {}, START_MS);
    MarketReading reading;
    // Ten ticks are taken as one second, so 20 minutes are 12000 calls of advance().
    for (int tick = 0; tick < MINUTES * 60 * 10; ++tick) {
        for (const market::MarketMessage& message : model.advance())
            reading.read(json::parse(message.text));
    }
    // Printed before the checks, so the figures are in the log when one of them fails.
    qInfo("%d minutes of market:", MINUTES);
    qInfo("%d new tokens (%d exclusive, %d scored), %d updates: price %d up / %d down, holders "
          "%d up / %d down, %d finished",
        reading.new_tokens, reading.exclusive, reading.scored, reading.updates, reading.price_rises,
        reading.price_falls, reading.holder_gains, reading.holder_losses, reading.finished);
    // At most five faults are shown, because one mistake in the model can repeat in thousands of
    // records.
    QVERIFY2(
        reading.faults.isEmpty(), qPrintable(reading.faults.mid(0, 5).join(QStringLiteral("; "))));
    QCOMPARE(reading.envelopes, (std::set<std::string> { "c", "stream" }));
    // Together with the next line this holds the share between a tenth and a third: of 1000
    // launches, from 101 to 333. Multiplying avoids the rounding of an integer division.
    QVERIFY(reading.exclusive * 10 > reading.new_tokens);  // about one in five
    QVERIFY(reading.exclusive * 3 < reading.new_tokens);
    QVERIFY(reading.scored * 2 > reading.exclusive);  // exclusive tokens mostly score
    // For 20 minutes this asks for more than 100 rises and more than 100 falls, so a price that
    // only climbs fails.
    QVERIFY(reading.price_rises > 5 * MINUTES && reading.price_falls > 5 * MINUTES);
    QVERIFY(reading.holder_gains > 2 * reading.holder_losses);
    QVERIFY(reading.finished > 0);
    // For 20 minutes the bound is 24000 updates, half of the 48000 expected at 40 a second.
    QVERIFY(reading.updates > MINUTES * 60 * 20);  // about 40 a second
}

void TestStreamSimulator::launches_at_the_busiest_days_rate()
{
    market::MarketRates rates;
    rates.updates_per_second = 0;
    market::MarketModel model(11, rates, START_MS);
    constexpr int HOURS = 8;  // an hour alone can fall 15% short of the day's rate
    int launched = 0;
    int busiest_second = 0;
    for (int second = 0; second < HOURS * 3600; ++second) {
        int this_second = 0;
        for (int tick = 0; tick < 10; ++tick) {
            for (const market::MarketMessage& message : model.advance())
                this_second += message.new_tokens ? int(message.addresses.size()) : 0;
        }
        launched += this_second;
        busiest_second = std::max(busiest_second, this_second);
    }
    const double per_day = launched * 24.0 / HOURS;
    qInfo("%d launched in %d hours: %.0f a day; busiest second %d", launched, HOURS, per_day,
        busiest_second);
    QVERIFY(per_day > 48000 * 0.85 && per_day < 48000 * 1.15);
    QVERIFY(busiest_second >= 5 && busiest_second <= 12);
}

void TestStreamSimulator::same_seed_same_bytes()
{
    // Runs the program once and returns what it printed. A run that does not finish in 30 seconds
    // gives an empty result, which the line count then rejects. Each call starts a new process, so
    // nothing can carry over between runs.
    const auto print = [](const char* seed) {
        QProcess simulator;
        simulator.start(simulator_path(),
            { QStringLiteral("--print"), QStringLiteral("300"), QStringLiteral("--seed"),
                QString::fromLatin1(seed), QStringLiteral("--start-ms"), QString::number(START_MS),
                QStringLiteral("--warmup-minutes"), QStringLiteral("0.25") });
        return simulator.waitForFinished(30000) ? simulator.readAllStandardOutput() : QByteArray();
    };
    const QByteArray first = print("5");
    QCOMPARE(first.count('\n'), 300);
    QCOMPARE(print("5"), first);
    // Without this, a program that ignored its seed would pass.
    QVERIFY(print("6") != first);
}

// The warm-up writes no updates; what a subscriber then gets must be what a
// market that wrote every update would send.
void TestStreamSimulator::quiet_warmup_leaves_the_same_market()
{
    constexpr int WARMUP_MS = 60 * 1000;
    market::MarketRates rates;
    // Twice the normal rate puts more market into the one minute. Both models get the same seed,
    // rates and start, so the way they are warmed up is their only difference.
    rates.multiplier = 2;
    market::MarketModel quiet(9, rates, START_MS);
    market::MarketModel heard(9, rates, START_MS);
    quiet.run_quietly(WARMUP_MS);
    // Steps by the model's own tick, so both markets have lived 60000 ms afterwards. The messages
    // of the heard one are thrown away.
    for (int elapsed = 0; elapsed < WARMUP_MS; elapsed += market::MarketModel::TICK_MS)
        heard.advance();

    const auto texts_of = [](const std::vector<market::MarketMessage>& messages) {
        QStringList texts;
        for (const market::MarketMessage& message : messages)
            texts.append(QString::fromStdString(message.text));
        return texts;
    };
    const QStringList snapshot = texts_of(heard.snapshot(1000));
    // Two empty snapshots would compare equal, so there must be something to compare.
    QVERIFY(snapshot.size() >= 2);
    QCOMPARE(texts_of(quiet.snapshot(1000)), snapshot);
    // Equal snapshots could still hide a different inner state, such as the position of the random
    // sequence. Fifty more ticks with equal texts would bring such a difference to light.
    for (int tick = 0; tick < 50; ++tick)
        QCOMPARE(texts_of(quiet.advance()), texts_of(heard.advance()));
}

void TestStreamSimulator::updates_carry_whole_records_when_asked_data()
{
    QTest::addColumn<bool>("full_records");
    QTest::newRow("changed keys") << false;
    QTest::newRow("whole records") << true;
}

void TestStreamSimulator::updates_carry_whole_records_when_asked()
{
    QFETCH(bool, full_records);
    market::MarketRates rates;
    rates.full_record_updates = full_records;
    rates.multiplier = 10;
    market::MarketModel model(3, rates, START_MS);
    // A minute of market at ten times the rate; a tenth of it under the
    // sanitizers, still over 1,000 updates.
    constexpr int TICKS = SANITIZED_BUILD ? 60 : 600;
    std::map<std::string, std::size_t> record_keys;
    int updates = 0;
    int whole = 0;
    for (int tick = 0; tick < TICKS; ++tick) {
        for (const market::MarketMessage& message : model.advance()) {
            const json parsed = json::parse(message.text);
            for (const json& record : parsed.at(monitor::market_protocol::DATA_KEY)) {
                const std::string address = record.at("contractAddress").get<std::string>();
                if (message.new_tokens) {
                    record_keys[address] = record.size();
                    continue;
                }
                const auto launched = record_keys.find(address);
                QVERIFY(launched != record_keys.end());
                ++updates;
                whole += record.size() >= launched->second;
            }
        }
    }
    QVERIFY2(updates > 1000, qPrintable(QString::number(updates)));
    if (full_records)
        QCOMPARE(whole, updates);
    else
        QVERIFY(whole * 10 < updates);
}

void TestStreamSimulator::week_old_tokens_come_before_the_snapshot()
{
    market::MarketRates rates;
    rates.week_old_tokens = 120;
    market::MarketModel model(5, rates, START_MS);
    model.run_quietly(60 * 1000);
    const std::vector<market::MarketMessage> messages = model.snapshot(10);
    std::set<std::string> addresses;
    std::size_t week_old = 0;
    for (const market::MarketMessage& message : messages) {
        QVERIFY(message.new_tokens);
        const json batch = json::parse(message.text).at(monitor::market_protocol::DATA_KEY);
        QVERIFY(batch.size() <= market::MarketModel::SNAPSHOT_BATCH);
        for (const json& record : batch) {
            addresses.insert(record.at("contractAddress").get<std::string>());
            const auto created = record.at("createTime").get<std::int64_t>();
            QVERIFY(created <= model.now_ms());
            QVERIFY(created >= model.now_ms() - 7LL * 24 * 3600 * 1000);
            week_old += addresses.size() <= 120 ? 1 : 0;
        }
    }
    QCOMPARE(week_old, std::size_t(120));
    QCOMPARE(addresses.size(), std::size_t(130));  // then the 10 latest live tokens
}

void TestStreamSimulator::serves_a_subscribed_client_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("ws") << false;
    QTest::newRow("wss") << true;
}

void TestStreamSimulator::serves_a_subscribed_client()
{
    QFETCH(bool, tls);
    const quint16 port = free_port();
    QVERIFY(port != 0);
    // Ten seconds at ten times the rate launch enough for the snapshot; the
    // seed makes sure of it.
    QStringList arguments = { QStringLiteral("--port"), QString::number(port),
        QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--multiplier"),
        QStringLiteral("10"), QStringLiteral("--warmup-minutes"), QStringLiteral("0.17"),
        QStringLiteral("--snapshot"), QStringLiteral("30") };
    if (tls) {
        arguments += { QStringLiteral("--tls-cert"), cert_path("server_127.0.0.1.pem"),
            QStringLiteral("--tls-key"), cert_path("server_127.0.0.1.key") };
    }
    QProcess simulator;
    QByteArray notes;
    // Gathers standard error as it arrives, both for the waits below and for the message of a
    // failed check.
    connect(&simulator, &QProcess::readyReadStandardError, this,
        [&] { notes += simulator.readAllStandardError(); });
    simulator.start(simulator_path(), arguments);
    QVERIFY(simulator.waitForStarted(5000));
    // The client may start only once the server listens. A refused first attempt would add a
    // failure to the statuses, which are compared exactly below.
    QTRY_VERIFY_WITH_TIMEOUT(notes.contains("serving"), 20000);

    // Declared before the client, which works with it by reference, so it is destroyed after the
    // client.
    FakeStreamOwner owner;
    StreamSettings settings;
    settings.url = QUrl(QStringLiteral("%1://127.0.0.1:%2/ws?meme")
                            .arg(tls ? QStringLiteral("wss") : QStringLiteral("ws"))
                            .arg(port));
    if (tls)
        settings.tls = LocalWsServer::client_tls_trusting_test_ca();
    WebSocketClient client(owner, settings);
    client.run();
    const auto batches_of = [&](const char* kind) {
        return std::count_if(owner.batches.begin(), owner.batches.end(),
            [kind](const auto& batch) { return batch.first == kind; });
    };
    // One new-token batch is the snapshot, so asking for two makes sure that a live launch arrived
    // as well. A time-out prints the statuses and the simulator's notes.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return batches_of("update_tokens") >= 10 && batches_of("new_tokens") >= 2; },
                 20000),
        qPrintable(owner.statuses.join(QStringLiteral("; ")) + QString::fromUtf8(notes)));
    // The client goes first. If the simulator ended before it, the lost connection would show up
    // as a further status.
    client.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), 5000);
    simulator.terminate();
    QVERIFY(simulator.waitForFinished(5000));
    // While serving, the program keeps standard output empty and writes its notes to standard
    // error.
    QVERIFY(simulator.readAllStandardOutput().isEmpty());

    QCOMPARE(
        owner.statuses, QStringList({ QStringLiteral("connecting"), QStringLiteral("connected") }));
    QVERIFY(notes.contains("client subscribed to both streams"));
    // The snapshot comes first: 30 live tokens with every key.
    QCOMPARE(owner.batches.front().first, std::string("new_tokens"));
    // The number given with --snapshot above, all in one batch.
    QCOMPARE(owner.batches.front().second.size(), std::size_t(30));
    for (const auto& [kind, batch] : owner.batches) {
        // An update carries only changes, so all that can be asked of it is the address; a new
        // token must be complete.
        for (const json& record : batch) {
            QVERIFY(record.contains("contractAddress"));
            if (kind == "new_tokens")
                QVERIFY2(record_fault(record).isEmpty(), qPrintable(record_fault(record)));
        }
    }
}

void TestStreamSimulator::rejects_bad_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no port") << QStringList();
    // 0 is a port the kernel chooses, named in the serving note.
    QTest::newRow("negative port")
        << QStringList({ QStringLiteral("--port"), QStringLiteral("-1") });
    QTest::newRow("port not a number")
        << QStringList({ QStringLiteral("--port"), QStringLiteral("ws") });
    QTest::newRow("port too large")
        << QStringList({ QStringLiteral("--port"), QStringLiteral("70000") });
    QTest::newRow("bare port, the old form") << QStringList({ QStringLiteral("18765") });
    QTest::newRow("unknown fault") << QStringList({ QStringLiteral("--port"),
        QStringLiteral("18765"), QStringLiteral("--faults"), QStringLiteral("drop,flood") });
    QTest::newRow("certificate without key") << QStringList({ QStringLiteral("--port"),
        QStringLiteral("18765"), QStringLiteral("--tls-cert"), cert_path("server_127.0.0.1.pem") });
    QTest::newRow("negative multiplier") << QStringList({ QStringLiteral("--port"),
        QStringLiteral("18765"), QStringLiteral("--multiplier"), QStringLiteral("-1") });
    QTest::newRow("week-old tokens not a number") << QStringList({ QStringLiteral("--port"),
        QStringLiteral("18765"), QStringLiteral("--week-old-tokens"), QStringLiteral("many") });
    QTest::newRow("negative feed time") << QStringList({ QStringLiteral("--port"),
        QStringLiteral("18765"), QStringLiteral("--feed-seconds"), QStringLiteral("-5") });
}

void TestStreamSimulator::rejects_bad_arguments()
{
    QFETCH(QStringList, arguments);
    QProcess simulator;
    simulator.start(simulator_path(), arguments);
    // A simulator that accepted the arguments would go on serving, and this wait would run out.
    QVERIFY(simulator.waitForFinished(5000));
    // Exit code 2 marks a usage error. Its text goes to standard error, whereas requested help
    // goes to standard output with code 0.
    QCOMPARE(simulator.exitCode(), 2);
    QVERIFY(simulator.readAllStandardError().contains("usage"));
    QVERIFY(simulator.readAllStandardOutput().isEmpty());
}

void TestStreamSimulator::help_prints_the_usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList({ QStringLiteral("--help") });
    QTest::newRow("-h") << QStringList({ QStringLiteral("-h") });
    // Asked for help, it neither serves nor complains about the rest.
    QTest::newRow("with other options")
        << QStringList({ QStringLiteral("--port"), QStringLiteral("18765"),
               QStringLiteral("--multiplier"), QStringLiteral("-1"), QStringLiteral("--help") });
}

void TestStreamSimulator::help_prints_the_usage()
{
    QFETCH(QStringList, arguments);
    QProcess simulator;
    simulator.start(simulator_path(), arguments);
    QVERIFY(simulator.waitForFinished(5000));
    // Asked before the exit code, which means nothing after a crash.
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 0);
    const QByteArray usage = simulator.readAllStandardOutput();
    QVERIFY2(usage.startsWith("Usage: "), usage.constData());
    // A sample of the options, enough to see that the full text is printed and not just its first
    // line.
    for (const char* option : { "--port <port>", "--faults <list>", "--print <n>", "--help" })
        QVERIFY2(usage.contains(option), option);
    QVERIFY(simulator.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestStreamSimulator)
#include "tst_stream_simulator.moc"
