/*
 * Checks the token score on JSON records, from a few complete examples down to single bounds. The
 * bound rows start from one base record worth 45 points, to which patched_base applies a patch, so
 * a changed score can be traced to that patch. Three outcomes are told apart: a record that fails
 * a gate scores 0, a readable one gets the sum of its community, market and safety points, and one
 * with an unreadable part raises ConversionError unless a gate stops it first. Scores are compared
 * exactly, through verify_exact.
 */
#include "tokens/token_score.h"
#include "tokens/token_values.h"

#include <QtTest>

using monitor::compute_token_score_100;
using monitor::ConversionError;
using nlohmann::json;

namespace {

// Exclusive, unfinished and just big enough: 15 community points (holders
// above 50), no market points, full safety = 45.
json scoring_base()
{
    return { { "exclusive", 1 }, { "progress", 0.5 }, { "holders", 100 }, { "liquidity", 5000 } };
}

// The base record with `patch` written over it; a key listed in `removed`
// is taken out, so absent and null can both be expressed.
json patched_base(const QByteArray& patch, const QStringList& removed)
{
    json record = scoring_base();
    record.update(json::parse(patch.toStdString()));
    for (const QString& key : removed)
        record.erase(key.toStdString());
    return record;
}

// QCOMPARE treats doubles that are nearly equal as equal, so == is used, and 17 significant digits
// are printed because fewer can show two different doubles alike. A failure leaves only this
// helper; the calling test goes on to its next statement.
void verify_exact(double actual, double expected)
{
    QVERIFY2(actual == expected,
        qPrintable(QStringLiteral("score %1, expected %2")
                       .arg(actual, 0, 'g', 17)
                       .arg(expected, 0, 'g', 17)));
}

}  // namespace

class TestTokenScore : public QObject {
    Q_OBJECT

private slots:
    void worked_examples_data();
    void worked_examples();
    void gates_and_tiers_data();
    void gates_and_tiers();
    void raises_data();
    void raises();
    void equal_nominal_scores_are_identical();
    void reads_the_record_only();
};

void TestTokenScore::worked_examples_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<double>("expected");

    // Community 35 + 5, market 15 + 10 * 1.5, safety 30: 40 + 30 + 30 = 100, the highest score.
    QTest::newRow("1: every top tier")
        << QByteArray(R"({"exclusive":1,"progress":0.5,"holders":5000,"liquidity":10000,
            "socials":{"twitter":"https://x.com/t"},"marketCap":1000000,"count":10000,
            "countBuy":300,"countSell":100,"holdersTop10Percent":0.15,
            "holdersInsiderPercent":0.01,"holdersSniperPercent":0.02})")
        << 100.0;
    // 300 holders give 25. A cap of exactly 200000 stays in the tier worth 8, and 3000 trades give
    // 7, raised by the ratio 700 / 500 = 1.4 to 7 * 1.2 = 8.4. Safety is 30 - 10 - 10, so 25 +
    // 16.4 + 10 = 51.4.
    QTest::newRow("2: numbers as text, exclusive true")
        << QByteArray(R"({"exclusive":true,"progress":0.3,"holders":"300","liquidity":"5000",
            "marketCap":"200000","count":3000,"countBuy":700,"countSell":500,
            "holdersTop10Percent":"0.35","holdersInsiderPercent":0.06,"holdersSniperPercent":0})")
        << 51.4;
    QTest::newRow("3: real holders, sells absent")
        << QByteArray(R"({"exclusive":1,"progress":0.2,"holders":600.9,"liquidity":3000,
            "marketCap":500000,"count":5000,"countBuy":30,"holdersTop10Percent":0.1})")
        << 82.5;
    // With 0 sells the ratio is taken as 1 and nothing is divided: 15 + (4 + 7) + (30 - 5 - 10) =
    // 41.
    QTest::newRow("4: empty socials, no sells")
        << QByteArray(R"({"exclusive":1,"progress":0.9,"holders":60,"liquidity":3000,
            "socials":{"website":"","twitter":""},"marketCap":50000,"count":5000,
            "countBuy":900,"countSell":0,"holdersTop10Percent":0.25,"holdersSniperPercent":0.08})")
        << 41.0;
    QTest::newRow("5: website bonus")
        << QByteArray(R"({"exclusive":1,"progress":0.4,"holders":220,"liquidity":5000,
            "socials":{"website":"https://t.io"},"marketCap":300000,"count":450,
            "countBuy":130,"countSell":100,"holdersTop10Percent":0.21,
            "holdersInsiderPercent":0.051})")
        << 61.8;
    // 10 holders pass the gate but lie above no tier, and the two penalties of 15 use up all 30
    // safety points, so 0 is the sum here and not the mark of a closed gate.
    QTest::newRow("6: passes every gate, scores 0")
        << QByteArray(R"({"exclusive":1,"progress":0,"holders":10,"liquidity":3000,
            "holdersTop10Percent":0.6,"holdersInsiderPercent":0.2})")
        << 0.0;
}

void TestTokenScore::worked_examples()
{
    QFETCH(QByteArray, record);
    QFETCH(double, expected);
    verify_exact(compute_token_score_100(json::parse(record.toStdString())), expected);
}

void TestTokenScore::gates_and_tiers_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<double>("expected");

    const QStringList none;
    const auto row = [&](const char* name, const char* patch, double expected,
                         const QStringList& removed = {}) {
        QTest::newRow(name) << QByteArray(patch) << removed << expected;
    };

    row("base record", "{}", 45.0);
    row("exclusive absent", "{}", 0.0, { QStringLiteral("exclusive") });
    row("exclusive 0", R"({"exclusive":0})", 0.0);
    row("exclusive as text 1", R"({"exclusive":"1"})", 0.0);
    row("exclusive null", R"({"exclusive":null})", 0.0);
    row("exclusive true", R"({"exclusive":true})", 45.0);
    row("exclusive 1.0", R"({"exclusive":1.0})", 45.0);
    row("progress absent", "{}", 0.0, { QStringLiteral("progress") });
    // The end is inclusive: 0.95 counts as finished and 0.9499 does not. Booleans compare as
    // numbers, so true is 1 and closes the gate while false is 0.
    row("progress 0.95", R"({"progress":0.95})", 0.0);
    row("progress 0.9499", R"({"progress":0.9499})", 45.0);
    row("progress true", R"({"progress":true})", 0.0);
    row("progress false", R"({"progress":false})", 45.0);
    row("holders 9", R"({"holders":9})", 0.0);
    row("holders 10, liquidity 3000", R"({"holders":10,"liquidity":3000})", 30.0);
    row("holders 11", R"({"holders":11})", 35.0);
    row("holders 600.9", R"({"holders":600.9})", 60.0);
    row("liquidity 2999.99", R"({"liquidity":2999.99})", 0.0);
    row("holders absent", "{}", 0.0, { QStringLiteral("holders") });
    // Unreadable holders or liquidity close a gate and score 0; the same kind of fault in a later
    // key raises, as raises_data lists.
    row("holders text 12.5", R"({"holders":"12.5"})", 0.0);
    row("holders null", R"({"holders":null})", 0.0);
    row("holders array", R"({"holders":[100]})", 0.0);
    row("liquidity null", R"({"liquidity":null})", 0.0);
    row("liquidity word", R"({"liquidity":"lots"})", 0.0);
    row("liquidity text nan", R"({"liquidity":"nan"})", 0.0);
    row("liquidity text -NaN", R"({"liquidity":"-NaN"})", 0.0);
    row("liquidity text inf", R"({"liquidity":"inf"})", 45.0);
    row("holders text nan", R"({"holders":"nan"})", 0.0);
    // Tier bounds are strict: 1001 earns 35 points and 1000 only 30, so the scores are 65 and 60.
    // At exactly 50 the 5 points of the lowest tier remain.
    row("holders 1001", R"({"holders":1001})", 65.0);
    row("holders 1000", R"({"holders":1000})", 60.0);
    row("holders 501", R"({"holders":501})", 60.0);
    row("holders 500", R"({"holders":500})", 55.0);
    row("holders 201", R"({"holders":201})", 55.0);
    row("holders 200", R"({"holders":200})", 45.0);
    row("holders 50", R"({"holders":50})", 35.0);
    // Empty and null socials count as no link and do not raise, whatever their type.
    row("socials null", R"({"socials":null})", 45.0);
    row("socials empty text", R"({"socials":""})", 45.0);
    row("socials empty array", R"({"socials":[]})", 45.0);
    row("socials empty object", R"({"socials":{}})", 45.0);
    row("socials empty links", R"({"socials":{"website":"","twitter":null}})", 45.0);
    row("socials twitter", R"({"socials":{"twitter":"t"}})", 50.0);
    row("socials website", R"({"socials":{"website":"w"}})", 50.0);
    row("market cap 500001", R"({"marketCap":500001})", 60.0);
    row("market cap 500000", R"({"marketCap":500000})", 57.0);
    row("market cap 200000", R"({"marketCap":200000})", 53.0);
    row("market cap 50000", R"({"marketCap":50000})", 49.0);
    row("market cap 10001", R"({"marketCap":10001})", 49.0);
    row("market cap 10000", R"({"marketCap":10000})", 45.0);
    row("market cap as text", R"({"marketCap":"600000"})", 60.0);
    row("count 5001", R"({"count":5001})", 55.0);
    row("count 5000", R"({"count":5000})", 52.0);
    row("count 1000", R"({"count":1000})", 49.0);
    row("count 201", R"({"count":201})", 49.0);
    row("count 200", R"({"count":200})", 45.0);
    // 1001 trades earn 7 points and the ratio multiplies them: 2.5 gives 7 * 1.5 = 10.5, exactly 2
    // gives only 7 * 1.2 = 8.4, and exactly 1.2 leaves 7, since a ratio must lie above its bound.
    row("ratio 2.5", R"({"count":1001,"countBuy":250,"countSell":100})", 55.5);
    row("ratio exactly 2", R"({"count":1001,"countBuy":2,"countSell":1})", 53.4);
    row("ratio exactly 1.2", R"({"count":1001,"countBuy":12,"countSell":10})", 52.0);
    row("sells 0", R"({"count":1001,"countBuy":250,"countSell":0})", 52.0);
    row("sells negative", R"({"count":1001,"countBuy":250,"countSell":-5})", 52.0);
    row("sells absent", R"({"count":1001,"countBuy":3})", 55.5);
    // Penalties are strict too: 0.51 costs 15 points, 0.5 costs 10, 0.3 costs 5 and 0.2 nothing.
    row("top10 0.51", R"({"holdersTop10Percent":0.51})", 30.0);
    row("top10 0.5", R"({"holdersTop10Percent":0.5})", 35.0);
    row("top10 0.3", R"({"holdersTop10Percent":0.3})", 40.0);
    row("top10 0.2", R"({"holdersTop10Percent":0.2})", 45.0);
    row("insider 0.11", R"({"holdersInsiderPercent":0.11})", 30.0);
    row("insider 0.1", R"({"holdersInsiderPercent":0.1})", 35.0);
    row("sniper 0.06", R"({"holdersSniperPercent":0.06})", 35.0);
    row("sniper 0.05", R"({"holdersSniperPercent":0.05})", 45.0);
    row("unread keys ignored", R"({"name":"X","price":"abc"})", 45.0);
}

void TestTokenScore::gates_and_tiers()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, removed);
    QFETCH(double, expected);
    verify_exact(compute_token_score_100(patched_base(patch, removed)), expected);
}

// Present but unreadable is not the same as absent: a missing marketCap counts as 0, while null
// raises. Socials raise when they are neither empty nor an object, so "" and [] belong in the
// table above and not here.
void TestTokenScore::raises_data()
{
    QTest::addColumn<QByteArray>("patch");

    QTest::newRow("progress null") << QByteArray(R"({"progress":null})");
    QTest::newRow("progress as text") << QByteArray(R"({"progress":"0.5"})");
    QTest::newRow("socials text") << QByteArray(R"({"socials":"x.com/t"})");
    QTest::newRow("socials array") << QByteArray(R"({"socials":[1]})");
    QTest::newRow("market cap null") << QByteArray(R"({"marketCap":null})");
    QTest::newRow("count text 1.5") << QByteArray(R"({"count":"1.5"})");
    QTest::newRow("countBuy null") << QByteArray(R"({"countBuy":null})");
    QTest::newRow("countBuy word") << QByteArray(R"({"countBuy":"abc"})");
    QTest::newRow("countSell object") << QByteArray(R"({"countSell":{}})");
    QTest::newRow("top10 null") << QByteArray(R"({"holdersTop10Percent":null})");
    QTest::newRow("insider word") << QByteArray(R"({"holdersInsiderPercent":"x"})");
    QTest::newRow("sniper array") << QByteArray(R"({"holdersSniperPercent":[]})");
}

void TestTokenScore::raises()
{
    QFETCH(QByteArray, patch);
    const json record = patched_base(patch, {});
    QVERIFY_THROWS_EXCEPTION(ConversionError, compute_token_score_100(record));

    // The same fault on a record that fails a gate first is never reached.
    json not_exclusive = record;
    // The progress rows need this as well, so exclusive has to be read before progress and before
    // the other values that can raise.
    not_exclusive["exclusive"] = 0;
    verify_exact(compute_token_score_100(not_exclusive), 0.0);
}

// Floating-point sums depend on the order of the additions, so two records with the same points on
// paper could differ in the last bit. Both must give the same double, or tokens that tie would be
// ordered by rounding noise.
void TestTokenScore::equal_nominal_scores_are_identical()
{
    // 51.4 reached through different tiers: 25 + (8 + 8.4) + 10 and
    // 15 + (8 + 8.4) + 20.
    const json first = patched_base(
        R"({"holders":300,"marketCap":60000,"count":3000,"countBuy":7,"countSell":5,
            "holdersTop10Percent":0.35,"holdersInsiderPercent":0.06})",
        {});
    const json second = patched_base(
        R"({"holders":100,"marketCap":60000,"count":3000,"countBuy":7,"countSell":5,
            "holdersTop10Percent":0.35})",
        {});
    const double a = compute_token_score_100(first);
    const double b = compute_token_score_100(second);
    verify_exact(a, 51.4);
    verify_exact(b, a);
}

// The patch leaves marketCap, count and the shares absent: a lookup that inserted missing keys
// while reading would make the record differ from its copy.
void TestTokenScore::reads_the_record_only()
{
    const json record = patched_base(R"({"socials":{"website":"w"},"countSell":0})", {});
    const json before = record;
    compute_token_score_100(record);
    QCOMPARE(record, before);
}

QTEST_APPLESS_MAIN(TestTokenScore)
#include "tst_token_score.moc"
