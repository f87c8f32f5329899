// The trader's rule: each condition at, above and below its bound, values
// that cannot be read and absent values, read by the ranking's own rules.

#include "tokens/token_rule.h"
#include "tokens/token_values.h"

#include <QtTest>

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(monitor::TokenRule)
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(monitor::PoolCounts)

namespace {

// Starts from a default rule, in which no condition is set, and lets `set` switch on the one under
// test, so a failing row points to that condition alone. The parameter is a plain function
// pointer, so only lambdas without captures convert to it.
TokenRule with(void (*set)(TokenRule&))
{
    TokenRule rule;
    set(rule);
    return rule;
}

}  // namespace

class TokenRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void condition_data()
    {
        QTest::addColumn<TokenRule>("rule");
        QTest::addColumn<json>("record");
        QTest::addColumn<bool>("passes");

        const TokenRule score = with([](TokenRule& r) { r.min_score = 60.0; });
        QTest::newRow("score at bound") << score << json { { "score", 60 } } << true;
        QTest::newRow("score above") << score << json { { "score", 82.5 } } << true;
        QTest::newRow("score below") << score << json { { "score", 59.9 } } << false;
        QTest::newRow("score absent counts 0") << score << json::object() << false;
        QTest::newRow("score true is 1")
            << with([](TokenRule& r) { r.min_score = 1.0; }) << json { { "score", true } } << true;
        // The ranking orders scores without converting them: a text is unreadable.
        QTest::newRow("score as text") << score << json { { "score", "70" } } << false;
        QTest::newRow("score null") << score << json { { "score", nullptr } } << false;
        QTest::newRow("score 0 passes bound 0")
            << with([](TokenRule& r) { r.min_score = 0.0; }) << json::object() << true;

        // Unlike the score, liquidity is converted before it is compared, so the text "10000.5"
        // passes. A value that cannot be converted, such as null or "lots", fails the condition
        // and does not raise.
        const TokenRule liquidity = with([](TokenRule& r) { r.min_liquidity = 10'000.0; });
        QTest::newRow("liquidity at bound") << liquidity << json { { "liquidity", 10000 } } << true;
        QTest::newRow("liquidity above as text")
            << liquidity << json { { "liquidity", "10000.5" } } << true;
        QTest::newRow("liquidity below") << liquidity << json { { "liquidity", 9999.99 } } << false;
        QTest::newRow("liquidity absent") << liquidity << json::object() << false;
        QTest::newRow("liquidity null") << liquidity << json { { "liquidity", nullptr } } << false;
        QTest::newRow("liquidity not a number")
            << liquidity << json { { "liquidity", "lots" } } << false;
        // The text converts to NaN, and no ordering comparison with NaN is true, so the condition
        // has to be asked as "at least the bound" and not as "not below it", which NaN would pass.
        QTest::newRow("liquidity nan") << liquidity << json { { "liquidity", "nan" } } << false;
        QTest::newRow("liquidity inf") << liquidity << json { { "liquidity", "inf" } } << true;

        // Holders are whole numbers. Text may carry outer spaces and underscores between digits,
        // so " 1_000 " reads as 1000, but text with a decimal point is refused, although the real
        // number 100.9 is accepted and cut to 100.
        const TokenRule holders = with([](TokenRule& r) { r.min_holders = 100; });
        QTest::newRow("holders at bound") << holders << json { { "holders", 100 } } << true;
        QTest::newRow("holders above as text")
            << holders << json { { "holders", " 1_000 " } } << true;
        QTest::newRow("holders below") << holders << json { { "holders", 99 } } << false;
        // Counted as the score counts them: a real truncates.
        QTest::newRow("holders real truncates") << holders << json { { "holders", 100.9 } } << true;
        QTest::newRow("holders real below") << holders << json { { "holders", 99.9 } } << false;
        QTest::newRow("holders decimal text")
            << holders << json { { "holders", "150.5" } } << false;
        QTest::newRow("holders absent") << holders << json::object() << false;
        QTest::newRow("holders array")
            << holders << json { { "holders", json::array({ 200 }) } } << false;

        const TokenRule cap = with([](TokenRule& r) {
            r.market_cap = MarketCapRange { 1e4, 1e6 };
        });
        QTest::newRow("cap at low bound") << cap << json { { "marketCap", 10000 } } << true;
        QTest::newRow("cap at high bound") << cap << json { { "marketCap", "1000000" } } << true;
        QTest::newRow("cap inside") << cap << json { { "marketCap", 250000.5 } } << true;
        QTest::newRow("cap below low") << cap << json { { "marketCap", 9999 } } << false;
        QTest::newRow("cap above high") << cap << json { { "marketCap", 1000001 } } << false;
        QTest::newRow("cap absent counts 0") << cap << json::object() << false;
        // An absent cap counts as 0, so it fails a range that starts at 10000 but lies inside one
        // that starts at 0.
        QTest::newRow("cap absent with low 0") << with([](TokenRule& r) {
            r.market_cap = MarketCapRange { 0, 5e4 };
        }) << json::object() << true;
        QTest::newRow("cap null") << cap << json { { "marketCap", nullptr } } << false;

        // With an upper bound the default works the other way: an absent share counts as 0 and
        // passes. A share that is present but unreadable, such as null or an object, still fails,
        // so the two cases must stay apart.
        const TokenRule top10 = with([](TokenRule& r) { r.max_top10_share = 0.3; });
        QTest::newRow("top10 at bound") << top10 << json { { "holdersTop10Percent", 0.3 } } << true;
        QTest::newRow("top10 at bound as text")
            << top10 << json { { "holdersTop10Percent", "0.30" } } << true;
        QTest::newRow("top10 above")
            << top10 << json { { "holdersTop10Percent", 0.3001 } } << false;
        QTest::newRow("top10 below") << top10 << json { { "holdersTop10Percent", 0.1 } } << true;
        QTest::newRow("top10 absent counts 0") << top10 << json::object() << true;
        QTest::newRow("top10 null")
            << top10 << json { { "holdersTop10Percent", nullptr } } << false;
        QTest::newRow("top10 object")
            << top10 << json { { "holdersTop10Percent", json::object() } } << false;

        const TokenRule insider = with([](TokenRule& r) { r.max_insider_share = 0.1; });
        QTest::newRow("insider at bound")
            << insider << json { { "holdersInsiderPercent", 0.1 } } << true;
        QTest::newRow("insider above")
            << insider << json { { "holdersInsiderPercent", 0.11 } } << false;
        QTest::newRow("insider below")
            << insider << json { { "holdersInsiderPercent", 0.05 } } << true;
        QTest::newRow("insider absent") << insider << json::object() << true;
        QTest::newRow("insider text no number")
            << insider << json { { "holdersInsiderPercent", "-" } } << false;

        const TokenRule sniper = with([](TokenRule& r) { r.max_sniper_share = 0.1; });
        QTest::newRow("sniper at bound")
            << sniper << json { { "holdersSniperPercent", 0.1 } } << true;
        QTest::newRow("sniper above")
            << sniper << json { { "holdersSniperPercent", 0.2 } } << false;
        QTest::newRow("sniper below") << sniper << json { { "holdersSniperPercent", 0 } } << true;
        QTest::newRow("sniper absent") << sniper << json::object() << true;
        QTest::newRow("sniper null")
            << sniper << json { { "holdersSniperPercent", nullptr } } << false;
        // The insider bound does not reach the sniper share, nor the reverse.
        QTest::newRow("sniper bound ignores insiders")
            << sniper << json { { "holdersInsiderPercent", 0.9 } } << true;

        // A website or twitter entry that is not empty counts as a link. The telegram row shows
        // that another key does not help, and the last row that a text in place of the object is
        // no link, even one that looks like an address.
        const TokenRule social = with([](TokenRule& r) { r.requires_social_link = true; });
        QTest::newRow("social twitter")
            << social << json { { "socials", { { "twitter", "https://x.com/t" } } } } << true;
        QTest::newRow("social website")
            << social << json { { "socials", { { "website", "https://t.io" } } } } << true;
        QTest::newRow("social empty links")
            << social << json { { "socials", { { "website", "" }, { "twitter", "" } } } } << false;
        QTest::newRow("social other link only")
            << social << json { { "socials", { { "telegram", "t.me/x" } } } } << false;
        QTest::newRow("social absent") << social << json::object() << false;
        QTest::newRow("social null") << social << json { { "socials", nullptr } } << false;
        QTest::newRow("social true but no object")
            << social << json { { "socials", "https://t.io" } } << false;
    }

    void condition()
    {
        QFETCH(TokenRule, rule);
        QFETCH(json, record);
        QFETCH(bool, passes);
        QCOMPARE(passes_rule(rule, record), passes);
    }

    void mark_condition_data()
    {
        QTest::addColumn<TokenRule>("rule");
        QTest::addColumn<json>("record");
        QTest::addColumn<bool>("passes");

        const TokenRule sold = with([](TokenRule& r) { r.excludes_dev_sold_out = true; });
        QTest::newRow("sold out fails") << sold << json { { "devPosition", 2 } } << false;
        QTest::newRow("sold out text fails") << sold << json { { "devPosition", "2" } } << false;
        QTest::newRow("holding passes") << sold << json { { "devPosition", 1 } } << true;
        QTest::newRow("position absent passes") << sold << json::object() << true;
        QTest::newRow("position null fails")
            << sold << json { { "devPosition", nullptr } } << false;
        QTest::newRow("position word fails") << sold << json { { "devPosition", "x" } } << false;
        QTest::newRow("position nan fails") << sold << json { { "devPosition", "nan" } } << false;

        const TokenRule dev = with([](TokenRule& r) { r.max_dev_share = 0.1; });
        QTest::newRow("dev at bound") << dev << json { { "holdersDevPercent", 0.1 } } << true;
        QTest::newRow("dev above") << dev << json { { "holdersDevPercent", 0.1001 } } << false;
        QTest::newRow("dev absent") << dev << json::object() << true;
        QTest::newRow("dev null") << dev << json { { "holdersDevPercent", nullptr } } << false;
        QTest::newRow("dev nan") << dev << json { { "holdersDevPercent", "nan" } } << false;
        // Out of range is no share: it passes no condition, not even at most.
        QTest::newRow("dev below 0") << dev << json { { "holdersDevPercent", -0.5 } } << false;
        QTest::newRow("dev above 1 with bound 1")
            << with([](TokenRule& r) { r.max_dev_share = 1.0; })
            << json { { "holdersDevPercent", 1.01 } } << false;

        const TokenRule bundler = with([](TokenRule& r) { r.max_bundler_share = 0.2; });
        QTest::newRow("bundler at bound")
            << bundler << json { { "bundlerHoldingPercent", "0.2" } } << true;
        QTest::newRow("bundler above")
            << bundler << json { { "bundlerHoldingPercent", 0.21 } } << false;

        const TokenRule wallets = with([](TokenRule& r) { r.max_new_wallet_share = 0.3; });
        QTest::newRow("new wallets at bound")
            << wallets << json { { "newWalletHoldingPercent", 0.3 } } << true;
        QTest::newRow("new wallets above")
            << wallets << json { { "newWalletHoldingPercent", 0.4 } } << false;

        const TokenRule kol = with([](TokenRule& r) { r.min_kol_share = 0.05; });
        QTest::newRow("kol at bound") << kol << json { { "kolHoldingPercent", 0.05 } } << true;
        QTest::newRow("kol below") << kol << json { { "kolHoldingPercent", 0.049 } } << false;
        QTest::newRow("kol absent counts 0") << kol << json::object() << false;
        QTest::newRow("kol above 1") << kol << json { { "kolHoldingPercent", 2 } } << false;

        const TokenRule fills = with([](TokenRule& r) { r.min_dev_fills = 2; });
        QTest::newRow("fills at bound") << fills << json { { "devMigrateCount", 2 } } << true;
        QTest::newRow("fills below") << fills << json { { "devMigrateCount", 1 } } << false;
        QTest::newRow("fills text") << fills << json { { "devMigrateCount", "3" } } << true;
        QTest::newRow("fills absent") << fills << json::object() << false;
        QTest::newRow("fills word") << fills << json { { "devMigrateCount", "lots" } } << false;

        const TokenRule wash = with([](TokenRule& r) { r.excludes_wash_trading = true; });
        QTest::newRow("no tags passes") << wash << json::object() << true;
        QTest::newRow("tags false pass")
            << wash << json { { "tagDevWashTrading", false }, { "tagInsiderWashTrading", 0 } }
            << true;
        QTest::newRow("dev tag fails") << wash << json { { "tagDevWashTrading", true } } << false;
        QTest::newRow("insider tag fails")
            << wash << json { { "tagInsiderWashTrading", 1 } } << false;
        QTest::newRow("tag text fails") << wash << json { { "tagDevWashTrading", "no" } } << false;

        const TokenRule tax = with([](TokenRule& r) { r.max_tax = 0.05; });
        QTest::newRow("tax at bound")
            << tax << json { { "launchTaxEnable", true }, { "taxRate", 0.05 } } << true;
        QTest::newRow("tax above")
            << tax << json { { "launchTaxEnable", true }, { "taxRate", 0.06 } } << false;
        QTest::newRow("tax off passes")
            << tax << json { { "launchTaxEnable", false }, { "taxRate", 0.5 } } << true;
        QTest::newRow("tax absent passes") << tax << json::object() << true;
        QTest::newRow("tax rate null fails")
            << tax << json { { "launchTaxEnable", true }, { "taxRate", nullptr } } << false;
        QTest::newRow("tax above 1 fails")
            << with([](TokenRule& r) { r.max_tax = 1.0; }) << json { { "taxRate", 5 } } << false;
        QTest::newRow("tax enable unreadable")
            << tax << json { { "launchTaxEnable", "on" }, { "taxRate", 0.01 } } << false;
    }

    void mark_condition()
    {
        QFETCH(TokenRule, rule);
        QFETCH(json, record);
        QFETCH(bool, passes);
        QCOMPARE(passes_rule(rule, record), passes);
    }

    void pool_count_condition_data()
    {
        QTest::addColumn<TokenRule>("rule");
        QTest::addColumn<PoolCounts>("counts");
        QTest::addColumn<bool>("passes");

        const TokenRule copycats = with([](TokenRule& r) { r.excludes_copycats = true; });
        QTest::newRow("original passes") << copycats << PoolCounts { 1, {} } << true;
        QTest::newRow("second fails") << copycats << PoolCounts { 2, {} } << false;
        QTest::newRow("no name fails") << copycats << PoolCounts {} << false;

        const TokenRule creator = with([](TokenRule& r) { r.max_same_creator = 2; });
        QTest::newRow("creator at bound") << creator << PoolCounts { {}, 2 } << true;
        QTest::newRow("creator above") << creator << PoolCounts { {}, 3 } << false;
        QTest::newRow("no creator fails") << creator << PoolCounts {} << false;
    }

    void pool_count_condition()
    {
        QFETCH(TokenRule, rule);
        QFETCH(PoolCounts, counts);
        QFETCH(bool, passes);
        QVERIFY(rule.reads_pool_counts());
        QCOMPARE(passes_rule(rule, json::object(), counts), passes);
    }

    void strict_dev_preset_adds_four_conditions()
    {
        TokenRule rule = strict_anti_rug_dev_rule();
        QVERIFY(rule.excludes_dev_sold_out && rule.excludes_wash_trading);
        QVERIFY(rule.max_bundler_share == 0.2 && rule.max_tax == 0.05);
        rule.excludes_dev_sold_out = false;
        rule.excludes_wash_trading = false;
        rule.max_bundler_share.reset();
        rule.max_tax.reset();
        QVERIFY(rule == strict_anti_rug_rule());
    }

    // Spoils one key at a time in a record that meets all eight conditions. Since everything else
    // still holds, a false result can only come from that key, which shows that no condition is
    // skipped or outweighed by the rest.
    void every_condition_must_hold_data()
    {
        QTest::addColumn<json>("record");
        QTest::addColumn<bool>("passes");
        const json good = { { "score", 70 }, { "liquidity", 20000 }, { "holders", 300 },
            { "marketCap", 100000 }, { "holdersTop10Percent", 0.2 },
            { "holdersInsiderPercent", 0.02 }, { "holdersSniperPercent", 0.03 },
            { "socials", { { "twitter", "x" } } } };
        QTest::newRow("all hold") << good << true;
        for (const auto& [key, bad] : std::vector<std::pair<std::string, json>> { { "score", 10 },
                 { "liquidity", 100 }, { "holders", 3 }, { "marketCap", 5 },
                 { "holdersTop10Percent", 0.9 }, { "holdersInsiderPercent", 0.5 },
                 { "holdersSniperPercent", 0.5 }, { "socials", json::object() } }) {
            json record = good;
            record[key] = bad;
            QTest::newRow(("fails on " + key).c_str()) << record << false;
        }
    }

    // The preset sets five conditions and the three lines below it add score, holders and market
    // cap, so each of the eight keys in the data table is judged.
    void every_condition_must_hold()
    {
        QFETCH(json, record);
        QFETCH(bool, passes);
        TokenRule rule = strict_anti_rug_rule();
        rule.min_score = 50.0;
        rule.min_holders = 100;
        rule.market_cap = MarketCapRange { 10'000.0, 1'000'000.0 };
        QCOMPARE(passes_rule(rule, record), passes);
    }

    // No condition is set, so nothing is required of the record: texts that would fail a score or
    // a social condition do not matter.
    void an_empty_rule_passes_anything()
    {
        const TokenRule rule;
        QVERIFY(rule.is_empty());
        QVERIFY(passes_rule(rule, json::object()));
        QVERIFY(passes_rule(rule, json { { "score", "x" }, { "socials", "y" } }));
        QVERIFY(!strict_anti_rug_rule().is_empty());
    }

    // Comparing with the value also proves that the condition is set. The last check holds the
    // other half: score, holders and market cap stay unset, so that a caller can add them as
    // every_condition_must_hold does.
    void strict_preset_holds_its_five_conditions()
    {
        const TokenRule rule = strict_anti_rug_rule();
        QVERIFY(rule.max_top10_share == 0.3);
        QVERIFY(rule.max_insider_share == 0.1);
        QVERIFY(rule.max_sniper_share == 0.1);
        QVERIFY(rule.min_liquidity == 10'000.0);
        QVERIFY(rule.requires_social_link);
        QVERIFY(!rule.min_score && !rule.min_holders && !rule.market_cap);
    }

    void counts_the_candidates_that_pass()
    {
        // The entry "c" has no record at all: it must be skipped without being read, and the walk
        // has to go on to "d".
        const std::vector<std::pair<std::string, std::shared_ptr<json>>> candidates = {
            { "a", std::make_shared<json>(json { { "score", 70 } }) },
            { "b", std::make_shared<json>(json { { "score", 30 } }) },
            { "c", nullptr },
            { "d", std::make_shared<json>(json { { "score", 90 } }) },
        };
        TokenRule rule;
        rule.min_score = 50.0;
        std::vector<std::string> passed;
        const std::size_t count = for_each_passing(candidates, rule,
            [&](const std::string& address, const auto&) { passed.push_back(address); });
        QCOMPARE(count, std::size_t(2));
        // The visitor is called in the order of the input, once for each passing entry, and the
        // returned count agrees with it: 70 and 90 reach 50, 30 does not. The parentheses keep the
        // macro from splitting the list at its comma.
        QCOMPARE(passed, (std::vector<std::string> { "a", "d" }));
    }
};

QTEST_APPLESS_MAIN(TokenRuleTest)
#include "tst_token_rule.moc"
