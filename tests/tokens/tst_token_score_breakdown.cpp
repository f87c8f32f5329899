// The score's reasons: the worked examples part by part, each gate, and
// thousands of seeded random records checked against the score, against the
// documented order of the arithmetic and against an independent reading of
// the gates, tiers and failures.

#include "tokens/token_score.h"
#include "tokens/token_score_breakdown.h"
#include "tokens/token_values.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(monitor::ScoreGate)

namespace {

// Compares the bytes, not the values. A NaN share, which the text "nan" produces, then equals
// itself, where == would report a difference, and 0.0 and -0.0 are told apart.
bool same_double(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Points of the first tier whose bound the value is strictly above.
template <typename Value>
double tier(Value value, const std::vector<std::pair<Value, double>>& tiers)
{
    // The first match wins, so tiers must run from the highest bound down: 600 holders are not
    // above 1000 but are above 500 and earn 30; listed upwards, the search would stop at 10. NaN
    // lies above no bound and gets 0.
    for (const auto& [bound, points] : tiers) {
        if (value > bound)
            return points;
    }
    return 0.0;
}

const std::vector<std::pair<std::int64_t, double>> HOLDER_TIERS
    = { { 1000, 35 }, { 500, 30 }, { 200, 25 }, { 50, 15 }, { 10, 5 } };
const std::vector<std::pair<double, double>> MARKET_CAP_TIERS
    = { { 500000, 15 }, { 200000, 12 }, { 50000, 8 }, { 10000, 4 } };
const std::vector<std::pair<std::int64_t, double>> TRADE_TIERS
    = { { 5000, 10 }, { 1000, 7 }, { 200, 4 } };
const std::vector<std::pair<double, double>> MULTIPLIER_TIERS = { { 2.0, 1.5 }, { 1.2, 1.2 } };
const std::vector<std::pair<double, double>> CONCENTRATION_TIERS
    = { { 0.5, 15 }, { 0.3, 10 }, { 0.2, 5 } };

// ---- Random records -------------------------------------------------------

using Choice = std::optional<json>;  // nullopt: the key is absent
const Choice ABSENT = std::nullopt;

// Usual values of a key (numbers on and around every bound, numeric texts)
// and odd ones (null, absent, wrong types, texts that are no number).
struct KeyValues {
    const char* key;
    std::vector<Choice> usual;
    std::vector<Choice> odd;
};

// For each of the twelve keys the score reads, the values to draw from. The second list also holds
// readable values that close a gate, such as 0 for exclusive or 9 holders, so odd does not mean
// unreadable. A nullptr is a JSON null that is present, while ABSENT leaves the key out.
std::vector<KeyValues> key_values()
{
    // In a list of Choice, a bare {} would make an empty optional, that is an absent key, so the
    // empty object and array are made as values first.
    const json EMPTY_OBJECT = json::object();
    const json EMPTY_ARRAY = json::array();
    return {
        { "exclusive", { 1, 1, 1, 1, true, 1.0 }, { 0, "1", nullptr, ABSENT, 2 } },
        { "progress", { 0.5, 0, 0.9499, 0.2, false },
            { 0.95, 0.96, true, ABSENT, nullptr, "0.5", EMPTY_ARRAY } },
        { "holders",
            { 10, 11, 50, 51, 200, 201, 500, 501, 1000, 1001, 5000, 600.9, "300", " 7 ", "1_000" },
            { 9, -5, true, "12.5", nullptr, json::array({ 100 }), ABSENT, EMPTY_OBJECT } },
        { "liquidity", { 3000, 3000.0, 5000, "5000", "1e4", 1e9 },
            { 2999.99, nullptr, "lots", ABSENT, EMPTY_OBJECT, "-inf" } },
        { "socials",
            { ABSENT, nullptr, "", EMPTY_ARRAY, EMPTY_OBJECT, json { { "website", "" } },
                json { { "twitter", "t" } }, json { { "website", "w" }, { "twitter", "" } },
                json { { "website", 0 }, { "twitter", EMPTY_ARRAY } } },
            { "x.com/t", json::array({ 1 }), 5 } },
        { "marketCap",
            { ABSENT, 10000, 10001, 50000, 50001, 200000, 200001, 500000, 500001, "600000", "inf" },
            { nullptr, "abc", EMPTY_ARRAY, true } },
        { "count", { ABSENT, 200, 201, 1000, 1001, 5000, 5001, "3000", 7000.9 },
            { nullptr, "1.5", EMPTY_OBJECT, false } },
        { "countBuy", { ABSENT, 0, 2, 3, 12, 30, 250, 900, "700", -3 },
            { nullptr, "abc", EMPTY_ARRAY } },
        { "countSell", { ABSENT, 0, -5, 1, 10, 100, 500, "500" }, { nullptr, EMPTY_OBJECT, "x" } },
        { "holdersTop10Percent", { ABSENT, 0, 0.1, 0.2, 0.21, 0.3, 0.31, 0.5, 0.51, "0.35", "nan" },
            { nullptr, "x", EMPTY_ARRAY } },
        { "holdersInsiderPercent", { ABSENT, 0, 0.05, 0.051, 0.1, 0.11, "0.06" },
            { nullptr, "x", EMPTY_ARRAY } },
        { "holdersSniperPercent", { ABSENT, 0, 0.05, 0.051, 0.1, 0.11, "0.08" },
            { nullptr, "y", EMPTY_OBJECT } },
    };
}

// Mostly usual values, so that most records reach every part, and now and
// then an odd one, so that every gate and failure is met.
json random_record(std::mt19937_64& random, const std::vector<KeyValues>& keys)
{
    json record = json::object();
    std::uniform_int_distribution<int> percent(0, 99);
    for (const KeyValues& values : keys) {
        // With 94 in 100 draws taken from the usual list, all twelve keys are usual in about 48 of
        // 100 records (0.94 to the power of 12). The others hold at least one odd value, which is
        // what brings the test to the failures.
        const std::vector<Choice>& pool = percent(random) < 94 ? values.usual : values.odd;
        // Both ends of the distribution can be drawn, hence size() - 1; an empty list would wrap
        // around to a huge index.
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        // The condition tests the optional, not the JSON in it, so null, false and 0 are written
        // to the record and only ABSENT leaves the key out.
        if (const Choice& choice = pool[pick(random)])
            record[values.key] = *choice;
    }
    if (percent(random) < 10)
        record["name"] = "unread keys do not matter";
    return record;
}

// ---- An independent reading of the rules ----------------------------------

const json JSON_NULL = nullptr;
// These fallbacks live as long as the program, because callers of field_or bind its result to a
// reference, and that must not outlast the value behind it.
const json JSON_ZERO = 0;
// Takes the place of an absent countSell: one sell, so that 30 buys give a ratio of 30, and not
// the ratio of 1.0 that a real 0 gives.
const json JSON_ONE = 1;

// What the score must say of a record: a gate, a failure with the message of
// the first unreadable key (empty for socials, whose text is the score's
// own), or the inputs of every part.
struct Reading {
    // At most one of a closed gate and `fails` is set: reading stops at the first closed gate or
    // bad key. The inputs after that point keep their zeros, so they can be compared only when
    // gate is none and fails is false.
    ScoreGate gate = ScoreGate::none;
    bool fails = false;
    std::string failing_key;
    std::string message;
    std::int64_t holders = 0;
    double liquidity = 0, market_cap = 0, top10 = 0, insider = 0, sniper = 0;
    std::int64_t trades = 0, buys = 0, sells = 0;
    bool social = false;
};

// Only ConversionError is caught; any other exception passes through. Callers test the optional
// and not the text, so an error with an empty message still counts as one.
std::optional<std::string> conversion_message(const std::function<void()>& convert)
{
    try {
        convert();
    } catch (const ConversionError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// Both values are converted before either is held against its minimum, so 9 holders with null
// liquidity give liquidity_unreadable and not too_few_holders. Holders come first in each step,
// which settles the gate when both are bad.
bool read_size(const json& record, Reading& reading)
{
    if (conversion_message([&] { coerce_int(field_or(record, "holders", JSON_ZERO)); })) {
        reading.gate = ScoreGate::holders_unreadable;
        return false;
    }
    if (conversion_message([&] { coerce_float(field_or(record, "liquidity", JSON_ZERO)); })) {
        reading.gate = ScoreGate::liquidity_unreadable;
        return false;
    }
    reading.holders = coerce_int(field_or(record, "holders", JSON_ZERO));
    reading.liquidity = coerce_float(field_or(record, "liquidity", JSON_ZERO));
    if (reading.holders < 10)
        reading.gate = ScoreGate::too_few_holders;
    else if (!(reading.liquidity >= 3000))  // NaN included
        reading.gate = ScoreGate::too_little_liquidity;
    return reading.gate == ScoreGate::none;
}

// Returns true only when the record is open to scoring. The order of the tests decides the result
// for a record with several faults: exclusive, then progress, then size. Progress is the one gate
// value whose wrong type is a failure and not a closed gate.
bool read_gates(const json& record, Reading& reading)
{
    if (!equals_one(field_or(record, "exclusive", JSON_NULL))) {
        reading.gate = ScoreGate::not_exclusive;
        return false;
    }
    // Asked before the indexing below, since operator[] of a constant JSON object must not be used
    // with a key it lacks.
    if (!record.contains("progress")) {
        reading.gate = ScoreGate::progress_absent;
        return false;
    }
    const json& progress = record["progress"];
    if (!progress.is_number() && !progress.is_boolean()) {
        reading.fails = true;
        reading.failing_key = "progress";
        // The dereference relies on ordering_value raising for everything that is neither number
        // nor boolean, such as null, "0.5" or an empty array.
        reading.message = *conversion_message([&] { ordering_value(progress); });
        return false;
    }
    if (ordering_value(progress) >= 0.95) {
        reading.gate = ScoreGate::progress_finished;
        return false;
    }
    return read_size(record, reading);
}

// The message stays empty here, which tells check_failure to look for the key's name only. Falsy
// values such as "" or [] are no failure and no link; 5 or "x.com/t" is a failure. An object with
// website 0 and an empty twitter list is read and gives no link.
bool read_socials(const json& record, Reading& reading)
{
    const json& socials = field_or(record, "socials", JSON_NULL);
    if (is_truthy(socials) && !socials.is_object()) {
        reading.fails = true;
        reading.failing_key = "socials";
        return false;
    }
    reading.social = socials.is_object()
        && (is_truthy(field_or(socials, "website", JSON_NULL))
            || is_truthy(field_or(socials, "twitter", JSON_NULL)));
    return true;
}

// Number is deduced from both `into` and `convert`, so a double must go with coerce_float and a
// 64-bit integer with coerce_int. On failure `into` keeps its value, and the false result stops
// the chain in read_record.
template <typename Number>
bool read_number(const json& record, const char* key, const json& fallback, Number& into,
    Number (*convert)(const monitor::FieldValue&), Reading& reading)
{
    const json& value = field_or(record, key, fallback);
    if (auto message = conversion_message([&] { convert(value); })) {
        reading.fails = true;
        reading.failing_key = key;
        reading.message = *message;
        return false;
    }
    into = convert(value);
    return true;
}

// Once a gate is closed, nothing after it is read, so a null marketCap on a record with 9 holders
// is no failure. The && chain ends at the first bad key, so failing_key is not overwritten: with
// marketCap null and count "1.5" it stays marketCap. Reordering the calls would change the
// expected message.
Reading read_record(const json& record)
{
    Reading r;
    if (!read_gates(record, r) || !read_socials(record, r))
        return r;
    // The order in which the parts read their keys: the first bad one decides.
    read_number(record, "marketCap", JSON_ZERO, r.market_cap, coerce_float, r)
        && read_number(record, "count", JSON_ZERO, r.trades, coerce_int, r)
        && read_number(record, "countBuy", JSON_ZERO, r.buys, coerce_int, r)
        && read_number(record, "countSell", JSON_ONE, r.sells, coerce_int, r)
        && read_number(record, "holdersTop10Percent", JSON_ZERO, r.top10, coerce_float, r)
        && read_number(record, "holdersInsiderPercent", JSON_ZERO, r.insider, coerce_float, r)
        && read_number(record, "holdersSniperPercent", JSON_ZERO, r.sniper, coerce_float, r);
    return r;
}

// ---- Checks ---------------------------------------------------------------

// What the random records reached, so the test can show it met every case.
struct Coverage {
    std::set<ScoreGate> gates;
    std::set<std::string> failing_keys;
    std::map<std::string, std::set<double>> tiers;
    int scored_positive = 0;
};

// Empty when the breakdown agrees; otherwise what is wrong.
QString check_failure(const json& record, const Reading& reading)
{
    // Both functions must raise, and with the same text, so the return inside each try is reached
    // only when nothing was thrown. The text must then equal the message for the first bad key,
    // which shows that the keys are read in the expected order.
    std::string breakdown_message, score_message;
    try {
        compute_score_breakdown(record);
        return QStringLiteral("breakdown did not fail");
    } catch (const ConversionError& error) {
        breakdown_message = error.what();
    }
    try {
        compute_token_score_100(record);
        return QStringLiteral("score did not fail");
    } catch (const ConversionError& error) {
        score_message = error.what();
    }
    if (breakdown_message != score_message)
        return QStringLiteral("messages differ: %1 / %2")
            .arg(QString::fromStdString(breakdown_message), QString::fromStdString(score_message));
    if (!reading.message.empty() && breakdown_message != reading.message)
        return QStringLiteral("message of another key: ")
            + QString::fromStdString(breakdown_message);
    if (reading.message.empty() && breakdown_message.find("socials") == std::string::npos)
        return QStringLiteral("socials failure without its key: ")
            + QString::fromStdString(breakdown_message);
    return {};
}

// This is the check that ties the parts of the breakdown to the record itself; the tier and sum
// checks start from the breakdown's own fields and would accept a wrong input that is scored
// consistently.
QString check_inputs(const ScoreBreakdown& b, const Reading& r)
{
    const bool same = b.holders == r.holders && same_double(b.liquidity, r.liquidity)
        && b.has_social_link == r.social && same_double(b.market_cap, r.market_cap)
        && b.trades == r.trades && b.buys == r.buys && b.sells == r.sells
        && same_double(b.top10_share, r.top10) && same_double(b.insider_share, r.insider)
        && same_double(b.sniper_share, r.sniper);
    return same ? QString() : QStringLiteral("inputs differ from the record");
}

QString check_tiers(const ScoreBreakdown& b)
{
    // Sells of 0 or less give 1.0 and no division. The casts come first because integers would cut
    // 7 / 5 to 1 and lose the 1.2 multiplier.
    const double ratio
        = b.sells > 0 ? static_cast<double>(b.buys) / static_cast<double>(b.sells) : 1.0;
    // The two shares are not added up: the worse one decides, so insider 0.06 with sniper 0.11
    // costs 15, not 25.
    const double insider_penalty = (b.insider_share > 0.1 || b.sniper_share > 0.1) ? 15.0
        : (b.insider_share > 0.05 || b.sniper_share > 0.05)                        ? 10.0
                                                                                   : 0.0;
    if (b.holder_points != tier(b.holders, HOLDER_TIERS))
        return QStringLiteral("holder tier");
    if (b.market_cap_points != tier(b.market_cap, MARKET_CAP_TIERS))
        return QStringLiteral("market-cap tier");
    if (b.activity_base != tier(b.trades, TRADE_TIERS))
        return QStringLiteral("activity tier");
    if (!same_double(b.buy_sell_ratio, ratio))
        return QStringLiteral("ratio");
    // A ratio of 1.4 lies above 1.2 and multiplies by 1.2; a ratio of 0.5 finds no tier, and the
    // resulting 0 has to be lifted to 1.0 or it would wipe out the activity points.
    if (b.multiplier != std::max(1.0, tier(ratio, MULTIPLIER_TIERS)))
        return QStringLiteral("multiplier");
    if (b.concentration_penalty != tier(b.top10_share, CONCENTRATION_TIERS))
        return QStringLiteral("concentration");
    if (b.insider_sniper_penalty != insider_penalty)
        return QStringLiteral("insider/sniper");
    return {};
}

// The parts add up to the total in the documented order, to the bit.
QString check_sums(const ScoreBreakdown& b)
{
    // The brackets in these sums matter: rounding makes (x + y) + z differ at times from x + (y +
    // z), so regrouping one here would reject records that are scored as before.
    if (!same_double(b.community_points, b.holder_points + (b.has_social_link ? 5.0 : 0.0)))
        return QStringLiteral("community sum");
    if (!same_double(b.activity_points, b.activity_base * b.multiplier))
        return QStringLiteral("activity product");
    if (!same_double(b.market_points, b.market_cap_points + std::min(b.activity_points, 15.0)))
        return QStringLiteral("market sum");
    if (!same_double(b.safety_points, (30.0 - b.concentration_penalty) - b.insider_sniper_penalty))
        return QStringLiteral("safety sum");
    if (!same_double(
            b.total, (b.community_points + b.market_points) + std::max(0.0, b.safety_points)))
        return QStringLiteral("total sum");
    return {};
}

// Returns an empty string when all agrees and notes in coverage what the record reached. A failure
// is looked at first, since both functions raise on such a record and the reading's gate still
// says none.
QString check_record(const json& record, Coverage& coverage)
{
    const Reading reading = read_record(record);
    if (reading.fails) {
        coverage.failing_keys.insert(reading.failing_key);
        return check_failure(record, reading);
    }
    const ScoreBreakdown b = compute_score_breakdown(record);
    if (!same_double(compute_token_score_100(record), b.total))
        return QStringLiteral("score %1 is not the breakdown's total %2")
            .arg(compute_token_score_100(record))
            .arg(b.total);
    if (b.gate != reading.gate)
        return QStringLiteral("gate %1, expected %2")
            .arg(static_cast<int>(b.gate))
            .arg(static_cast<int>(reading.gate));
    coverage.gates.insert(b.gate);
    if (b.gate != ScoreGate::none)
        return same_double(b.total, 0.0) ? QString() : QStringLiteral("gated but not 0");
    coverage.tiers["holders"].insert(b.holder_points);
    coverage.tiers["cap"].insert(b.market_cap_points);
    coverage.tiers["trades"].insert(b.activity_base);
    coverage.tiers["multiplier"].insert(b.multiplier);
    coverage.tiers["concentration"].insert(b.concentration_penalty);
    coverage.tiers["insider"].insert(b.insider_sniper_penalty);
    coverage.tiers["social"].insert(b.has_social_link ? 1 : 0);
    coverage.scored_positive += b.total > 0 ? 1 : 0;
    QString problem = check_inputs(b, reading);
    if (problem.isEmpty())
        problem = check_tiers(b);
    return problem.isEmpty() ? check_sums(b) : problem;
}

}  // namespace

class TestTokenScoreBreakdown : public QObject {
    Q_OBJECT

private slots:
    void worked_examples_data();
    void worked_examples();
    void gates_data();
    void gates();
    void agrees_with_the_score_on_random_records();
};

// The six records are those of the score's own worked examples, here with the expected value of
// each part. The values of a row must follow the order in which the columns are added.
void TestTokenScoreBreakdown::worked_examples_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<qint64>("holders");
    QTest::addColumn<double>("community");
    QTest::addColumn<double>("cap_points");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("activity");
    QTest::addColumn<double>("market");
    QTest::addColumn<double>("safety");
    QTest::addColumn<double>("total");

    QTest::newRow("1") << QByteArray(
        R"({"exclusive":1,"progress":0.5,"holders":5000,"liquidity":10000,
            "socials":{"twitter":"https://x.com/t"},"marketCap":1000000,"count":10000,
            "countBuy":300,"countSell":100,"holdersTop10Percent":0.15,
            "holdersInsiderPercent":0.01,"holdersSniperPercent":0.02})")
                       << qint64(5000) << 40.0 << 15.0 << 10.0 << 3.0 << 15.0 << 30.0 << 30.0
                       << 100.0;
    QTest::newRow("2") << QByteArray(
        R"({"exclusive":true,"progress":0.3,"holders":"300","liquidity":"5000",
            "marketCap":"200000","count":3000,"countBuy":700,"countSell":500,
            "holdersTop10Percent":"0.35","holdersInsiderPercent":0.06,"holdersSniperPercent":0})")
                       << qint64(300) << 25.0 << 8.0 << 7.0 << 1.4 << 8.4 << 16.4 << 10.0 << 51.4;
    // 600.9 holders are cut to 600, and absent sells count as 1, so the ratio is 30 / 1; activity
    // is 7 * 1.5 = 10.5 and market 12 + 10.5 = 22.5.
    QTest::newRow("3") << QByteArray(
        R"({"exclusive":1,"progress":0.2,"holders":600.9,"liquidity":3000,
            "marketCap":500000,"count":5000,"countBuy":30,"holdersTop10Percent":0.1})")
                       << qint64(600) << 30.0 << 12.0 << 7.0 << 30.0 << 10.5 << 22.5 << 30.0
                       << 82.5;
    QTest::newRow("4") << QByteArray(R"({"exclusive":1,"progress":0.9,"holders":60,"liquidity":3000,
            "socials":{"website":"","twitter":""},"marketCap":50000,"count":5000,
            "countBuy":900,"countSell":0,"holdersTop10Percent":0.25,"holdersSniperPercent":0.08})")
                       << qint64(60) << 15.0 << 4.0 << 7.0 << 1.0 << 7.0 << 11.0 << 15.0 << 41.0;
    QTest::newRow("5") << QByteArray(
        R"({"exclusive":1,"progress":0.4,"holders":220,"liquidity":5000,
            "socials":{"website":"https://t.io"},"marketCap":300000,"count":450,
            "countBuy":130,"countSell":100,"holdersTop10Percent":0.21,
            "holdersInsiderPercent":0.051})")
                       << qint64(220) << 30.0 << 12.0 << 4.0 << 1.3 << 4.8 << 16.8 << 15.0 << 61.8;
    QTest::newRow("6") << QByteArray(R"({"exclusive":1,"progress":0,"holders":10,"liquidity":3000,
            "holdersTop10Percent":0.6,"holdersInsiderPercent":0.2})")
                       << qint64(10) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

// The parts are compared as QCOMPARE does, with a small tolerance for doubles, but the total to
// the bit. The cast gives both sides the type qint64, which may differ from the field's own 64-bit
// type and has to match for QCOMPARE.
void TestTokenScoreBreakdown::worked_examples()
{
    QFETCH(QByteArray, record);
    const ScoreBreakdown b = compute_score_breakdown(json::parse(record.toStdString()));
    QCOMPARE(b.gate, ScoreGate::none);
    QFETCH(qint64, holders);
    QCOMPARE(qint64(b.holders), holders);
    QTEST(b.community_points, "community");
    QTEST(b.market_cap_points, "cap_points");
    QTEST(b.activity_base, "base");
    QTEST(b.buy_sell_ratio, "ratio");
    QTEST(b.activity_points, "activity");
    QTEST(b.market_points, "market");
    QTEST(b.safety_points, "safety");
    QFETCH(double, total);
    QVERIFY(same_double(b.total, total));
}

// The gate named is the first one closed, so a row needs no keys beyond it, and rows with two
// faults fix the order: holders before liquidity.
void TestTokenScoreBreakdown::gates_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<ScoreGate>("gate");

    const auto row = [](const char* name, const char* record, ScoreGate gate) {
        QTest::newRow(name) << QByteArray(record) << gate;
    };
    row("exclusive absent", R"({"progress":0.5,"holders":100,"liquidity":5000})",
        ScoreGate::not_exclusive);
    row("exclusive as text", R"({"exclusive":"1","progress":0.5})", ScoreGate::not_exclusive);
    row("progress absent", R"({"exclusive":1,"holders":100,"liquidity":5000})",
        ScoreGate::progress_absent);
    row("progress 0.95", R"({"exclusive":1,"progress":0.95})", ScoreGate::progress_finished);
    row("progress true", R"({"exclusive":1,"progress":true})", ScoreGate::progress_finished);
    row("holders 12.5 as text", R"({"exclusive":1,"progress":0.5,"holders":"12.5"})",
        ScoreGate::holders_unreadable);
    row("holders null, liquidity null", R"({"exclusive":1,"progress":0.5,"holders":null,
        "liquidity":null})",
        ScoreGate::holders_unreadable);
    row("liquidity null", R"({"exclusive":1,"progress":0.5,"holders":100,"liquidity":null})",
        ScoreGate::liquidity_unreadable);
    row("holders 9", R"({"exclusive":1,"progress":0.5,"holders":9,"liquidity":5000})",
        ScoreGate::too_few_holders);
    row("holders absent", R"({"exclusive":1,"progress":0.5,"liquidity":5000})",
        ScoreGate::too_few_holders);
    row("holders 9, liquidity 10", R"({"exclusive":1,"progress":0.5,"holders":9,
        "liquidity":10})",
        ScoreGate::too_few_holders);
    row("liquidity 2999.99", R"({"exclusive":1,"progress":0.5,"holders":10,"liquidity":2999.99})",
        ScoreGate::too_little_liquidity);
    row("liquidity nan as text",
        R"({"exclusive":1,"progress":0.5,"holders":100,"liquidity":"nan"})",
        ScoreGate::too_little_liquidity);
    row("liquidity -NaN as text",
        R"({"exclusive":1,"progress":0.5,"holders":100,"liquidity":" -NaN "})",
        ScoreGate::too_little_liquidity);
    // An integer has no NaN, so the text is unreadable as holders, while liquidity accepts it and
    // then fails the minimum.
    row("holders nan as text", R"({"exclusive":1,"progress":0.5,"holders":"nan","liquidity":5000})",
        ScoreGate::holders_unreadable);
    row("10 holders, 3000 liquidity pass",
        R"({"exclusive":1,"progress":0.9499,"holders":10,"liquidity":3000})", ScoreGate::none);
}

void TestTokenScoreBreakdown::gates()
{
    QFETCH(QByteArray, record);
    QFETCH(ScoreGate, gate);
    const ScoreBreakdown b = compute_score_breakdown(json::parse(record.toStdString()));
    QCOMPARE(b.gate, gate);
    QCOMPARE(b.total, gate == ScoreGate::none ? 30.0 : 0.0);
}

void TestTokenScoreBreakdown::agrees_with_the_score_on_random_records()
{
    constexpr int RECORDS = 20000;
    // The seed is fixed so that a failure comes back on the next run. The engine's numbers are set
    // by the standard but those of uniform_int_distribution are not, so another standard library
    // may build other records.
    std::mt19937_64 random(20261214);
    const std::vector<KeyValues> keys = key_values();
    Coverage coverage;
    for (int n = 0; n < RECORDS; ++n) {
        const json record = random_record(random, keys);
        const QString problem = check_record(record, coverage);
        QVERIFY2(problem.isEmpty(),
            qPrintable(problem + QStringLiteral(" in ") + QString::fromStdString(record.dump())));
    }

    // The records met every gate, every tier and every failing key.
    QCOMPARE(coverage.gates.size(), std::size_t(8));
    // exclusive, holders and liquidity are not in this set because an unreadable value there
    // closes a gate instead of raising.
    QCOMPARE(coverage.failing_keys,
        (std::set<std::string> { "progress", "socials", "marketCap", "count", "countBuy",
            "countSell", "holdersTop10Percent", "holdersInsiderPercent", "holdersSniperPercent" }));
    // The 0 comes from records with exactly 10 holders, the one count that passes the gate and
    // earns nothing.
    QCOMPARE(coverage.tiers["holders"], (std::set<double> { 0, 5, 15, 25, 30, 35 }));
    QCOMPARE(coverage.tiers["cap"], (std::set<double> { 0, 4, 8, 12, 15 }));
    QCOMPARE(coverage.tiers["trades"], (std::set<double> { 0, 4, 7, 10 }));
    QCOMPARE(coverage.tiers["multiplier"], (std::set<double> { 1.0, 1.2, 1.5 }));
    QCOMPARE(coverage.tiers["concentration"], (std::set<double> { 0, 5, 10, 15 }));
    QCOMPARE(coverage.tiers["insider"], (std::set<double> { 0, 10, 15 }));
    QCOMPARE(coverage.tiers["social"], (std::set<double> { 0, 1 }));
    // More than 2000 of the 20000 records must score above 0, so the checks of the parts cannot
    // have run on worthless records alone.
    QVERIFY(coverage.scored_positive > RECORDS / 10);
}

QTEST_APPLESS_MAIN(TestTokenScoreBreakdown)
#include "tst_token_score_breakdown.moc"
