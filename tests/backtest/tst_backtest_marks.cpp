// The backtest and the risk marks: each condition on the marks counted among
// those that alone turned away a token that later filled (the pool's counts
// for copies and creators included), and every announced row with the marks
// it had at the alert, in the rows' text and CSV.

#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include <nlohmann/json.hpp>

#include "backtest/backtest_engine.h"
#include "backtest/backtest_report.h"
#include "backtest_fixture.h"
#include "stream/market_protocol.h"

using namespace monitor;
using monitor::market_protocol::NEW_TOKENS_STREAM;
using monitor::market_protocol::UPDATE_TOKENS_STREAM;
using nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(monitor::TokenRule)

namespace {

constexpr double START = 1'767'225'600.0;
const std::string ORIGINAL = "0x00000000000000000000000000000000000000a1";
const std::string SUBJECT = "0x00000000000000000000000000000000000000b2";
const std::string FILLER = "0x00000000000000000000000000000000000000c3";

json launch(const std::string& address, const char* name, double created_after)
{
    return { { "contractAddress", address }, { "name", name }, { "symbol", name },
        { "exclusive", 1 }, { "progress", 0.5 }, { "holders", 51 }, { "liquidity", 20000 },
        { "marketCap", 50000 }, { "kolHoldingPercent", 0.1 }, { "devMigrateCount", 3 },
        { "devAddress", std::string("0xdev-").append(name) },
        { "createTime", std::int64_t((START + created_after) * 1000) } };
}

std::string line(double at_seconds, const char* stream, json tokens)
{
    const json message { { "stream", stream }, { "d", std::move(tokens) } };
    return json { { "at_ms", std::int64_t(at_seconds * 1000) }, { "text", message.dump() } }.dump();
}

// An illiquid filler at the first judgement; then the original "Moon" by
// its own creator and the subject with `fields` (both with a KOL share and
// a creator's fills unless `fields` says otherwise); the subject fills a minute
// later, and after the alert its creator sells out.
std::string write_market(const QTemporaryDir& dir, const json& fields)
{
    json filler = launch(FILLER, "Filler", 0);
    filler["liquidity"] = 100;
    json subject = launch(SUBJECT, "Sun", 2);
    subject.update(fields);
    const std::string path = dir.filePath(QStringLiteral("market.jsonl")).toStdString();
    test::write_lines(path,
        std::vector<std::string> {
            json { { "at_ms", 0 }, { "event", "start" }, { "wall_ms", std::int64_t(START) * 1000 } }
                .dump(),
            line(0, NEW_TOKENS_STREAM, json::array({ filler })),
            line(5, NEW_TOKENS_STREAM, json::array({ launch(ORIGINAL, "Moon", 1), subject })),
            line(30, UPDATE_TOKENS_STREAM,
                json::array({ { { "contractAddress", SUBJECT }, { "devPosition", 2 } } })),
            line(60, UPDATE_TOKENS_STREAM,
                json::array({ { { "contractAddress", SUBJECT }, { "progress", 1 } } })),
            line(120, UPDATE_TOKENS_STREAM,
                json::array({ { { "contractAddress", FILLER }, { "holders", 52 } } })) });
    return path;
}

RuleOutcome run_rule(const std::string& path, const TokenRule& rule)
{
    BacktestSetup setup;
    setup.recordings = { path };
    setup.rules = { { "marks", rule } };
    BacktestResult result = run_backtest(setup);
    return result.rules.at(0);
}

TokenRule liquid_and(void (*set)(TokenRule&))
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    set(rule);
    return rule;
}

bool announced(const RuleOutcome& outcome, const std::string& address)
{
    for (const AnnouncedToken& token : outcome.announced) {
        if (token.address == address)
            return true;
    }
    return false;
}

std::size_t turned_away(const RuleOutcome& outcome, const QString& condition)
{
    for (const TurnedAway& away : outcome.turned_away) {
        if (QString::fromStdString(away.condition) == condition)
            return away.tokens;
    }
    return std::size_t(-1);  // no such condition
}

}  // namespace

class BacktestMarksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_mark_condition_counts_what_it_alone_turned_away_data()
    {
        QTest::addColumn<TokenRule>("rule");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<json>("fields");
        QTest::addColumn<int>("turned_away");
        QTest::addColumn<int>("illiquid_turned_away");
        QTest::newRow("creator sold out")
            << liquid_and([](TokenRule& r) { r.excludes_dev_sold_out = true; })
            << QStringLiteral("排除开发者已清仓") << json { { "devPosition", 2 } } << 1 << 0;
        QTest::newRow("creator's share")
            << liquid_and([](TokenRule& r) { r.max_dev_share = 0.1; })
            << QStringLiteral("开发者持仓至多") << json { { "holdersDevPercent", 0.2 } } << 1 << 0;
        QTest::newRow("bundles") << liquid_and([](TokenRule& r) { r.max_bundler_share = 0.2; })
                                 << QStringLiteral("捆绑至多")
                                 << json { { "bundlerHoldingPercent", 0.3 } } << 1 << 0;
        QTest::newRow("new wallets")
            << liquid_and([](TokenRule& r) { r.max_new_wallet_share = 0.2; })
            << QStringLiteral("新钱包至多") << json { { "newWalletHoldingPercent", 0.5 } } << 1
            << 0;
        QTest::newRow("KOL") << liquid_and([](TokenRule& r) { r.min_kol_share = 0.05; })
                             << QStringLiteral("KOL至少") << json { { "kolHoldingPercent", 0.01 } }
                             << 1 << 0;
        QTest::newRow("creator's fills")
            << liquid_and([](TokenRule& r) { r.min_dev_fills = 2; })
            << QStringLiteral("开发者曾打满至少") << json { { "devMigrateCount", 1 } } << 1 << 0;
        QTest::newRow("wash trading")
            << liquid_and([](TokenRule& r) { r.excludes_wash_trading = true; })
            << QStringLiteral("排除刷量") << json { { "tagInsiderWashTrading", 1 } } << 1 << 0;
        QTest::newRow("tax") << liquid_and([](TokenRule& r) { r.max_tax = 0.05; })
                             << QStringLiteral("税至多")
                             << json { { "launchTaxEnable", 1 }, { "taxRate", 0.1 } } << 1 << 0;
        QTest::newRow("a copy of an earlier name")
            << liquid_and([](TokenRule& r) { r.excludes_copycats = true; })
            << QStringLiteral("排除仿盘") << json { { "name", "Moon" } } << 1 << 0;
        QTest::newRow("the creator's second token")
            << liquid_and([](TokenRule& r) { r.max_same_creator = 1; })
            << QStringLiteral("同一开发者至多") << json { { "devAddress", "0xdev-Moon" } } << 1
            << 0;
        // Passing it, the subject is announced, not turned away.
        QTest::newRow("a token that passes")
            << liquid_and([](TokenRule& r) { r.excludes_copycats = true; })
            << QStringLiteral("排除仿盘") << json::object() << 0 << 0;
        // Illiquid only: the condition on the pool's counts, judged with
        // them, passes, and the liquidity alone turned it away.
        QTest::newRow("illiquid, the first of its name")
            << liquid_and([](TokenRule& r) { r.excludes_copycats = true; })
            << QStringLiteral("排除仿盘") << json { { "liquidity", 5000 } } << 0 << 1;
        QTest::newRow("illiquid, the creator's first")
            << liquid_and([](TokenRule& r) { r.max_same_creator = 1; })
            << QStringLiteral("同一开发者至多") << json { { "liquidity", 5000 } } << 0 << 1;
    }

    void each_mark_condition_counts_what_it_alone_turned_away()
    {
        QFETCH(TokenRule, rule);
        QFETCH(QString, condition);
        QFETCH(json, fields);
        QFETCH(int, turned_away);
        QFETCH(int, illiquid_turned_away);
        QTemporaryDir dir;
        const RuleOutcome outcome = run_rule(write_market(dir, fields), rule);
        QVERIFY(announced(outcome, ORIGINAL));
        QCOMPARE(announced(outcome, SUBJECT), turned_away + illiquid_turned_away == 0);
        QCOMPARE(outcome.turned_away.size(), std::size_t(2));
        QCOMPARE(::turned_away(outcome, condition), std::size_t(turned_away));
        QCOMPARE(::turned_away(outcome, QStringLiteral("流动性至少")),
            std::size_t(illiquid_turned_away));
    }

    // The marks of the moment of the alert: the creator's sale half a
    // minute later is not among them.
    void an_announced_row_has_the_marks_at_its_alert()
    {
        QTemporaryDir dir;
        TokenRule rule;
        rule.min_liquidity = 10'000.0;
        BacktestSetup setup;
        setup.recordings = { write_market(dir,
            { { "name", "Moon" }, { "bundlerHoldingPercent", 0.3 },
                { "kolHoldingPercent", nullptr }, { "devMigrateCount", nullptr } }) };
        setup.rules = { { "liquid", rule } };
        const BacktestResult result = run_backtest(setup);
        const std::vector<AnnouncedToken>& rows = result.rules.at(0).announced;
        QCOMPARE(rows.size(), std::size_t(2));
        const AnnouncedToken& subject = rows[0].address == SUBJECT ? rows[0] : rows[1];
        QCOMPARE(subject.address, SUBJECT);
        QCOMPARE(marks_short_text(subject.marks_at_alert, 10), std::string("同名第 2 个 捆绑 30%"));
        const AnnouncedToken& original = rows[0].address == ORIGINAL ? rows[0] : rows[1];
        QVERIFY(original.marks_at_alert.empty()
            || original.marks_at_alert[0].kind != MarkKind::same_name);

        const std::vector<std::string> headers = row_headers();
        const std::vector<std::string> fields = row_fields(subject);
        QCOMPARE(headers.size(), fields.size());
        QCOMPARE(headers.back(), std::string("标记"));
        QCOMPARE(fields.back(), std::string("同名第 2 个 捆绑 30%"));
        QVERIFY(rows_text(result, 0).find("同名第 2 个 捆绑 30%") != std::string::npos);
        QVERIFY(rows_csv(result).find(",同名第 2 个 捆绑 30%\r\n") != std::string::npos);
    }
};

QTEST_MAIN(BacktestMarksTest)
#include "tst_backtest_marks.moc"
