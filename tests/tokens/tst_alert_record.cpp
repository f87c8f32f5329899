// The alert record as the store keeps it: the figures at the alert, then the
// stage, the peak market cap and the fill as a scripted run of updates is
// written; its bound of 1,000 entries and the tokens it no longer follows.

#include <QtTest>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/alert_record.h"
#include "tokens/token_store.h"

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(json)

namespace {

constexpr double START = 1'700'000'000.0;

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

json token(int n, double market_cap, double progress)
{
    return monitor::test::passing_token(address(n),
        { { "name", "Token" }, { "symbol", "TK" }, { "holders", 300 }, { "liquidity", 20000 },
            { "marketCap", market_cap }, { "progress", progress } });
}

void write(TokenStore& store, json update, double at)
{
    store.handle_update_tokens(json::array({ std::move(update) }), at);
}

void record(TokenStore& store, int n, double at)
{
    store.record_alert(AlertKind::named, address(n), *store.all_tokens_pool().at(address(n)), at);
}

}  // namespace

class AlertRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Updates after the alert: (market cap or null, progress), one second apart.
    void the_outcome_follows_the_updates_data()
    {
        QTest::addColumn<json>("updates");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<int>("stage");
        QTest::addColumn<double>("seconds_to_fill");  // NaN: not filled

        QTest::newRow("no update")
            << json::array() << 50000.0 << 1.0 << int(TokenStage::fresh) << double(NAN);
        QTest::newRow("rises then falls")
            << json::array({ { 80000, 0.5 }, { 120000, 0.6 }, { 70000, 0.6 } }) << 120000.0 << 2.4
            << int(TokenStage::fresh) << double(NAN);
        QTest::newRow("only falls") << json::array({ { 40000, 0.5 }, { 30000, 0.4 } }) << 50000.0
                                    << 1.0 << int(TokenStage::fresh) << double(NAN);
        QTest::newRow("an unreadable cap changes nothing")
            << json::array({ { "lots", 0.5 }, { 60000, 0.5 } }) << 60000.0 << 1.2
            << int(TokenStage::fresh) << double(NAN);
        QTest::newRow("fills on the third update")
            << json::array({ { 90000, 0.8 }, { 150000, 0.95 }, { 200000, 1.0 }, { 180000, 1.0 } })
            << 200000.0 << 4.0 << int(TokenStage::filled) << 3.0;
        QTest::newRow("stays filled after a dip of progress")
            << json::array({ { 90000, 1.0 }, { 90000, 0.9 } }) << 90000.0 << 1.8
            << int(TokenStage::filling) << 1.0;
    }

    void the_outcome_follows_the_updates()
    {
        QFETCH(json, updates);
        QFETCH(double, peak);
        QFETCH(double, multiple);
        QFETCH(int, stage);
        QFETCH(double, seconds_to_fill);
        TokenStore store;
        store.handle_new_tokens(json::array({ token(1, 50000, 0.5), token(2, 10, 0.1) }), START);
        record(store, 1, START);
        const std::uint64_t before = store.alert_record().version();
        double at = START;
        for (const json& update : updates) {
            at += 1.0;
            write(store,
                { { "contractAddress", address(1) }, { "marketCap", update[0] },
                    { "progress", update[1] } },
                at);
        }
        // Another token's updates touch nothing.
        write(store, { { "contractAddress", address(2) }, { "marketCap", 9e9 } }, at);

        const AlertRecordEntry& entry = store.alert_record().newest(0);
        QCOMPARE(entry.market_cap, 50000.0);
        QCOMPARE(entry.progress, 0.5);
        QCOMPARE(entry.peak_market_cap, peak);
        QCOMPARE(entry.peak_multiple(), multiple);
        QCOMPARE(entry.stage, std::optional(TokenStage(stage)));
        if (std::isnan(seconds_to_fill))
            QVERIFY(!entry.seconds_to_fill());
        else
            QCOMPARE(entry.seconds_to_fill(), std::optional(seconds_to_fill));
        QCOMPARE(store.alert_record().version() != before, peak != 50000.0 || stage != 0);
    }

    // A token alerted twice has two entries; both follow it.
    void every_entry_of_a_token_follows_it()
    {
        TokenStore store;
        store.handle_new_tokens(json::array({ token(1, 50000, 0.5) }), START);
        record(store, 1, START);
        write(store, { { "contractAddress", address(1) }, { "marketCap", 100000 } }, START + 1);
        record(store, 1, START + 2);
        write(store, { { "contractAddress", address(1) }, { "marketCap", 300000 } }, START + 3);
        const AlertRecord& alerts = store.alert_record();
        QCOMPARE(alerts.size(), std::size_t(2));
        QCOMPARE(alerts.newest(0).peak_multiple(), 3.0);
        QCOMPARE(alerts.newest(1).peak_multiple(), 6.0);
    }

    void a_market_cap_of_zero_has_no_multiple_data()
    {
        QTest::addColumn<json>("market_cap");
        QTest::newRow("zero") << json(0);
        QTest::newRow("absent reads as zero") << json(nullptr);
        QTest::newRow("unreadable") << json("n/a");
    }

    void a_market_cap_of_zero_has_no_multiple()
    {
        QFETCH(json, market_cap);
        TokenStore store;
        json first = token(1, 0, 0.5);
        if (market_cap.is_null())
            first.erase("marketCap");
        else
            first["marketCap"] = market_cap;
        store.handle_new_tokens(json::array({ first }), START);
        record(store, 1, START);
        write(store, { { "contractAddress", address(1) }, { "marketCap", 5000 } }, START + 1);
        QVERIFY(std::isnan(store.alert_record().newest(0).peak_multiple()));
        QCOMPARE(store.alert_record().newest(0).peak_market_cap, 5000.0);
    }

    // The latest 1,000 entries; the oldest goes, and with it the following of
    // a token none of whose entries is left.
    void the_record_keeps_the_latest_thousand()
    {
        TokenStore store;
        json batch = json::array();
        for (int n = 0; n <= int(AlertRecord::MAX_ENTRIES); ++n)
            batch.push_back(token(n, 1000 + n, 0.1));
        store.handle_new_tokens(batch, START);
        for (int n = 0; n <= int(AlertRecord::MAX_ENTRIES); ++n)
            record(store, n, START + n);
        const AlertRecord& alerts = store.alert_record();
        QCOMPARE(alerts.size(), AlertRecord::MAX_ENTRIES);
        QCOMPARE(alerts.added(), std::uint64_t(AlertRecord::MAX_ENTRIES + 1));
        QCOMPARE(alerts.newest(0).address, address(int(AlertRecord::MAX_ENTRIES)));
        QCOMPARE(alerts.newest(AlertRecord::MAX_ENTRIES - 1).address, address(1));

        const std::uint64_t version = alerts.version();
        write(store, { { "contractAddress", address(0) }, { "marketCap", 9e9 } }, START + 2000);
        QCOMPARE(alerts.version(), version);  // dropped: no longer followed
        write(store, { { "contractAddress", address(1) }, { "marketCap", 9e9 } }, START + 2000);
        QCOMPARE(alerts.newest(AlertRecord::MAX_ENTRIES - 1).peak_market_cap, 9e9);
    }

    // A hostile name costs the record a bounded number of bytes, cut where a
    // character ends.
    void names_are_kept_short()
    {
        TokenStore store;
        json first = token(1, 1000, 0.1);
        std::string name = "a";
        for (int i = 0; i < 10000; ++i)
            name += "狗";
        first["name"] = name;
        store.handle_new_tokens(json::array({ first }), START);
        record(store, 1, START);
        const std::string& kept = store.alert_record().newest(0).name;
        QVERIFY(kept.size() <= AlertRecordEntry::NAME_BYTES);
        QVERIFY(kept.size() > AlertRecordEntry::NAME_BYTES - 3);
        QCOMPARE((kept.size() - 1) % 3, std::size_t(0));  // whole characters only
    }

    // The marks at the alert are kept with the entry, riskiest first; a
    // platform's code as long as a message allows costs no more than a name.
    void marks_are_kept_short()
    {
        TokenStore store;
        json first = token(1, 1000, 0.1);
        first["devPosition"] = 2;
        first["protocol"] = std::string(100000, 'p');
        store.handle_new_tokens(json::array({ first }), START);
        record(store, 1, START);
        const std::vector<TokenMark>& kept = store.alert_record().newest(0).marks;
        QCOMPARE(kept.size(), std::size_t(2));
        QCOMPARE(kept[0].text, std::string("开发者已清仓"));
        QCOMPARE(kept[1].kind, MarkKind::platform);
        QCOMPARE(kept[1].text.size(), AlertRecordEntry::NAME_BYTES);
        QVERIFY(kept[1].text.starts_with("平台 ppp"));
    }
};

QTEST_APPLESS_MAIN(AlertRecordTest)
#include "tst_alert_record.moc"
