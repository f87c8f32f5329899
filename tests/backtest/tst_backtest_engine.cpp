// The backtest on the fixture recording of scripted fates: the summary and
// each announced row as expected, the same result from a compressed copy,
// from two halves read in order and from an old recording without its start
// line; bad lines counted and named; files that are no recording refused;
// a run cancelled midway.

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <zstd.h>

#include "backtest/backtest_engine.h"
#include "backtest/backtest_report.h"
#include "backtest_fixture.h"
#include "tokens/token_store.h"

using namespace monitor;
using namespace monitor::test;

namespace {

BacktestResult run_on(
    const std::vector<std::string>& paths, std::vector<NamedRule> rules = { liquid_rule() })
{
    BacktestSetup setup;
    setup.recordings = paths;
    setup.rules = std::move(rules);
    return run_backtest(setup);
}

const AnnouncedToken* announced(const RuleOutcome& outcome, const std::string& letter)
{
    for (const AnnouncedToken& token : outcome.announced) {
        if (token.address == backtest_fixture_address(letter))
            return &token;
    }
    return nullptr;
}

// The whole result as a trader reads it: equal texts, equal results.
std::string everything(const BacktestResult& result)
{
    std::string text = summary_text(result);
    for (std::size_t i = 0; i < result.rules.size(); ++i)
        text += rows_text(result, i);
    return text;
}

void compress(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string packed(ZSTD_compressBound(text.size()), '\0');
    packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3));
    std::ofstream(to, std::ios::binary) << packed;
}

using Figure = std::function<double(const BacktestResult&)>;

const std::map<std::string, Figure>& figures()
{
    static const std::map<std::string, Figure> all {
        { "span seconds", [](const BacktestResult& r) { return r.end - r.start; } },
        { "start", [](const BacktestResult& r) { return r.start; } },
        { "gaps", [](const BacktestResult& r) { return double(r.gaps.size()); } },
        { "reconnect at", [](const BacktestResult& r) { return r.gaps.at(0).from - r.start; } },
        { "silence from", [](const BacktestResult& r) { return r.gaps.at(1).from - r.start; } },
        { "silence to", [](const BacktestResult& r) { return r.gaps.at(1).to - r.start; } },
        { "bad lines", [](const BacktestResult& r) { return double(r.bad_lines.size()); } },
        { "tokens seen", [](const BacktestResult& r) { return double(r.tokens_seen); } },
        { "created", [](const BacktestResult& r) { return double(r.new_tokens_created); } },
        { "exclusive created",
            [](const BacktestResult& r) { return double(r.exclusive_created); } },
        { "base rate", [](const BacktestResult& r) { return r.base_rate().value_or(-1); } },
        { "announced",
            [](const BacktestResult& r) { return double(r.rules[0].announced.size()); } },
        { "known at start",
            [](const BacktestResult& r) { return double(r.rules[0].known_at_start); } },
        { "filled", [](const BacktestResult& r) { return double(r.rules[0].filled()); } },
        { "hit rate", [](const BacktestResult& r) { return r.rules[0].hit_rate().value_or(-1); } },
        { "lift", [](const BacktestResult& r) { return r.lift(0).value_or(-1); } },
        { "median to fill",
            [](const BacktestResult& r) {
                return r.rules[0].median_seconds_to_fill().value_or(-1);
            } },
        { "median peak",
            [](const BacktestResult& r) {
                return r.rules[0].median_peak_multiple().value_or(-1);
            } },
        { "p90 peak",
            [](const BacktestResult& r) { return r.rules[0].p90_peak_multiple().value_or(-1); } },
        { "turned away by liquidity",
            [](const BacktestResult& r) { return double(r.rules[0].turned_away.at(0).tokens); } },
    };
    return all;
}

// A tiny market of namesakes and one creator's two tokens, created after the
// first judgement so that each passer is announced: the original O and its
// copycat C (created a second later under O's name), S1 and S2 of one
// creator, and D, which never has the liquidity. C, S2 and D fill.
constexpr double NAMESAKES_START_MS = 1'767'225'600'000.0;

nlohmann::json namesake(
    const char* tail, const char* name, const char* creator, double created_s, double liquidity)
{
    return { { "contractAddress", std::string("0x").append(38, '0').append(tail) },
        { "name", name }, { "symbol", std::string(name) + "X" }, { "devAddress", creator },
        { "exclusive", 1 }, { "progress", 0.5 }, { "holders", 51 }, { "liquidity", liquidity },
        { "marketCap", 50000 }, { "createTime", NAMESAKES_START_MS + created_s * 1000 } };
}

std::string namesake_address(const char* tail)
{
    return std::string("0x").append(38, '0').append(tail);
}

// (at seconds, stream, batch) in order.
std::vector<std::tuple<double, std::string, nlohmann::json>> namesake_messages()
{
    using nlohmann::json;
    const std::string created = "w3w@pulse-rank@56_new_tokens";
    const std::string updated = "w3w@pulse-rank@56_update_tokens";
    auto update = [](const char* tail, const char* key, double value) {
        json record = json::object();
        record["contractAddress"] = namesake_address(tail);
        record[key] = value;
        return record;
    };
    return {
        { 0.0, created, json::array({ namesake("0d", "Dust", "0xd1", 0, 5000) }) },
        { 5.0, created,
            json::array({ namesake("01", "Moon", "0xa1", 5, 20000),
                namesake("02", "Moon", "0xa2", 6, 20000), namesake("51", "Sun", "0xcc", 5, 20000),
                namesake("52", "Star", "0xcc", 6, 20000) }) },
        { 30.0, updated,
            json::array({ update("02", "progress", 1.0), update("52", "progress", 1.0),
                update("0d", "progress", 1.0) }) },
        { 60.0, updated, json::array({ update("0d", "price", 1.0) }) },
    };
}

std::vector<std::string> namesake_lines()
{
    std::vector<std::string> lines { nlohmann::json { { "at_ms", 0 }, { "event", "start" },
        { "wall_ms",
            NAMESAKES_START_MS } }.dump() };
    for (const auto& [at, stream, batch] : namesake_messages()) {
        const std::string text = nlohmann::json { { "stream", stream }, { "d", batch } }.dump();
        lines.push_back(
            nlohmann::json { { "at_ms", std::int64_t(at * 1000) }, { "text", text } }.dump());
    }
    return lines;
}

TokenRule namesakes_rule()
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    rule.excludes_copycats = true;
    rule.max_same_creator = 1;
    return rule;
}

// The addresses a live store with `rule` takes as new passers of the messages.
std::set<std::string> live_passers(const TokenRule& rule)
{
    TokenStore store;
    store.set_rule(rule);
    store.set_noting_new_passers(true);
    std::set<std::string> passers;
    for (auto [at, stream, batch] : namesake_messages()) {
        const double now = NAMESAKES_START_MS / 1000 + at;
        if (stream.ends_with("new_tokens"))
            store.handle_new_tokens(std::move(batch), now);
        else
            store.handle_update_tokens(std::move(batch), now);
        for (const NewPasser& passer : store.take_new_passers())
            passers.insert(passer.address);
    }
    return passers;
}

}  // namespace

class BacktestEngineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    BacktestResult fixture_;

    std::string temp(const char* name) const
    {
        return dir_.filePath(QString::fromUtf8(name)).toStdString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        fixture_ = run_on({ backtest_fixture_path() });
    }

    void summary_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("expected");
        QTest::newRow("the recorded span") << "span seconds" << 3700.0;
        QTest::newRow("start from the start line") << "start" << BACKTEST_FIXTURE_START;
        QTest::newRow("a reconnect and a silence") << "gaps" << 2.0;
        QTest::newRow("the reconnect") << "reconnect at" << 1000.0;
        QTest::newRow("the silence begins") << "silence from" << 1000.0;
        QTest::newRow("the silence ends") << "silence to" << 1100.0;
        QTest::newRow("no bad line") << "bad lines" << 0.0;
        QTest::newRow("every token, E and Z included") << "tokens seen" << 8.0;
        QTest::newRow("created in the recording: not E") << "created" << 7.0;
        QTest::newRow("exclusive ones: not Z") << "exclusive created" << 6.0;
        // A and D filled; K, B and C had the hour; F had not.
        QTest::newRow("base rate 2 of 5") << "base rate" << 0.4;
        QTest::newRow("A, B, E, F announced; C only briefly passed") << "announced" << 4.0;
        QTest::newRow("K passed at the first judgement") << "known at start" << 1.0;
        QTest::newRow("A and E filled") << "filled" << 2.0;
        QTest::newRow("hit rate 2 of 3: F still open") << "hit rate" << 2.0 / 3.0;
        QTest::newRow("lift") << "lift" << (2.0 / 3.0) / 0.4;
        QTest::newRow("median of 24 s and 59 s") << "median to fill" << 41.5;
        QTest::newRow("median of 1, 1, 2, 4") << "median peak" << 1.5;
        QTest::newRow("90th percentile of 1, 1, 2, 4") << "p90 peak" << 3.4;
        // D failed only the liquidity and filled; A did too before it passed.
        QTest::newRow("turned away by the liquidity alone") << "turned away by liquidity" << 1.0;
    }
    void summary()
    {
        QFETCH(QString, figure);
        QFETCH(double, expected);
        const double actual = figures().at(figure.toStdString())(fixture_);
        QVERIFY2(std::fabs(actual - expected) < 1e-9,
            qPrintable(QStringLiteral("%1: %2").arg(figure).arg(actual, 0, 'g', 12)));
    }

    void rows_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<double>("alert_after");
        QTest::addColumn<double>("delivered_after");
        QTest::addColumn<double>("seconds_to_fill");  // -1: never filled
        QTest::addColumn<double>("peak_multiple");
        QTest::addColumn<double>("cap_at_end");
        QTest::addColumn<QString>("note");
        // Passing from 5 s, announced at the next tick, merged with B for 10 s.
        QTest::newRow("passes and fills") << "A" << 6.0 << 16.0 << 24.0 << 4.0 << 400000.0 << "";
        QTest::newRow("passes, never fills") << "B" << 6.0 << 16.0 << -1.0 << 1.0 << 40000.0 << "";
        QTest::newRow("first seen through an update")
            << "E" << 61.0 << 71.0 << 59.0 << 2.0 << 160000.0 << "中途发现";
        QTest::newRow("open at the end")
            << "F" << 3101.0 << 3111.0 << -1.0 << 1.0 << 60000.0 << "未结束";
    }
    void rows()
    {
        QFETCH(QString, letter);
        QFETCH(double, alert_after);
        QFETCH(double, delivered_after);
        QFETCH(double, seconds_to_fill);
        QFETCH(double, peak_multiple);
        QFETCH(double, cap_at_end);
        QFETCH(QString, note);
        const AnnouncedToken* token = announced(fixture_.rules[0], letter.toStdString());
        QVERIFY(token);
        QCOMPARE(token->alert_at - BACKTEST_FIXTURE_START, alert_after);
        QCOMPARE(token->delivered_at - BACKTEST_FIXTURE_START, delivered_after);
        QCOMPARE(token->seconds_to_fill().value_or(-1.0), seconds_to_fill);
        QCOMPARE(token->peak_multiple().value_or(-1.0), peak_multiple);
        QCOMPARE(token->market_cap_at_end, cap_at_end);
        QCOMPARE(QString::fromStdString(row_note(*token)), note);
        QCOMPARE(QString::fromStdString(token->name), QStringLiteral("Token ") + letter);
    }

    void tokens_never_announced_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::newRow("passing at the first judgement") << "K";
        QTest::newRow("passing less than a tick") << "C";
        QTest::newRow("never passing") << "D";
        QTest::newRow("not exclusive") << "Z";
    }
    void tokens_never_announced()
    {
        QFETCH(QString, letter);
        QVERIFY(!announced(fixture_.rules[0], letter.toStdString()));
    }

    void two_runs_give_the_same_result()
    {
        QCOMPARE(everything(run_on({ backtest_fixture_path() })), everything(fixture_));
    }

    void a_compressed_copy_gives_the_same_result()
    {
        const std::string packed = temp("market.jsonl.zst");
        compress(backtest_fixture_path(), packed);
        const BacktestResult result = run_on({ packed });
        QCOMPARE(everything(result), everything(fixture_));
    }

    void two_halves_read_in_order_give_the_same_alerts()
    {
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        const std::size_t half = lines.size() / 2;
        std::vector<std::string> first(lines.begin(), lines.begin() + long(half));
        std::vector<std::string> second { lines.front() };  // the same start
        second.insert(second.end(), lines.begin() + long(half), lines.end());
        write_lines(temp("first.jsonl"), first);
        write_lines(temp("second.jsonl"), second);
        const BacktestResult result = run_on({ temp("first.jsonl"), temp("second.jsonl") });
        QCOMPARE(rows_text(result, 0), rows_text(fixture_, 0));
        QCOMPARE(result.gaps.size(), fixture_.gaps.size());
    }

    void an_old_recording_starts_at_the_first_creation()
    {
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        lines.erase(lines.begin());
        write_lines(temp("old.jsonl"), lines);
        const BacktestResult result = run_on({ temp("old.jsonl") });
        QCOMPARE(result.start, BACKTEST_FIXTURE_START);
        QCOMPARE(result.start_from_first_creation, std::vector<std::string> { temp("old.jsonl") });
        QVERIFY(
            summary_text(result).find("起始时间取自第一个新代币的创建时间") != std::string::npos);
        QCOMPARE(rows_text(result, 0), rows_text(fixture_, 0));
    }

    void bad_lines_are_counted_and_named()
    {
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        lines.insert(lines.begin() + 4, "not json at all");
        lines.insert(lines.begin() + 8, "{\"at_ms\": 12000}");
        lines.insert(lines.begin() + 12, std::string(3 * 1024 * 1024, 'x'));
        write_lines(temp("bad.jsonl"), lines);
        const BacktestResult result = run_on({ temp("bad.jsonl") });
        QCOMPARE(result.bad_lines.size(), std::size_t(3));
        QCOMPARE(result.bad_lines[0].line, std::int64_t(5));
        QCOMPARE(result.bad_lines[1].line, std::int64_t(9));
        QCOMPARE(result.bad_lines[2].line, std::int64_t(13));
        QCOMPARE(result.bad_lines[2].file, temp("bad.jsonl"));
        QVERIFY(summary_text(result).find("第 9 行") != std::string::npos);
        QCOMPARE(rows_text(result, 0), rows_text(fixture_, 0));
    }

    void a_message_that_does_not_parse_is_refused_not_fatal()
    {
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        lines.insert(lines.begin() + 1, "{\"at_ms\": 0, \"text\": \"{not json\"}");
        write_lines(temp("refused.jsonl"), lines);
        const BacktestResult result = run_on({ temp("refused.jsonl") });
        QCOMPARE(result.refused_messages, std::int64_t(1));
        QCOMPARE(result.bad_lines.size(), std::size_t(0));
        QCOMPARE(rows_text(result, 0), rows_text(fixture_, 0));
    }

    void files_that_are_no_recording_are_refused_data()
    {
        QTest::addColumn<QString>("content");  // empty: the path is a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << "hello\n"
                              << "not a recording";
        QTest::newRow("JSON without at_ms") << "{\"a\": 1}\n{\"a\": 2}\n"
                                            << "not a recording";
        QTest::newRow("a folder") << ""
                                  << "not a regular file";
    }
    void files_that_are_no_recording_are_refused()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);
        std::string path = dir_.path().toStdString();
        if (!content.isEmpty()) {
            path = temp("no-recording.jsonl");
            std::ofstream(path, std::ios::binary) << content.toStdString();
        }
        try {
            run_on({ backtest_fixture_path(), path });
            QFAIL("not refused");
        } catch (const RecordingRefused& refused) {
            QVERIFY2(std::string(refused.what()).find(message.toStdString()) != std::string::npos,
                refused.what());
        }
    }

    void a_missing_file_is_refused_before_any_is_read()
    {
        int reports = 0;
        BacktestSetup setup;
        setup.recordings = { backtest_fixture_path(), temp("missing.jsonl") };
        setup.rules = { liquid_rule() };
        QVERIFY_THROWS_EXCEPTION(
            RecordingRefused, run_backtest(setup, [&](const BacktestProgress&) { ++reports; }));
        QCOMPARE(reports, 0);
    }

    void a_second_rule_runs_side_by_side()
    {
        NamedRule every { "every", TokenRule {} };
        const BacktestResult result = run_on({ backtest_fixture_path() }, { liquid_rule(), every });
        QCOMPARE(result.rules.size(), std::size_t(2));
        QCOMPARE(rows_text(result, 0), rows_text(fixture_, 0));
        // Every exclusive candidate passes at once: all known at the start but F and E.
        QCOMPARE(result.rules[1].known_at_start, std::size_t(5));
        QCOMPARE(result.rules[1].announced.size(), std::size_t(2));
        QVERIFY(result.rules[1].turned_away.empty());
    }

    // The conditions on the pool's counts judge in the backtest as they do
    // live: the copycat and the creator's second token are turned away, the
    // original and the creator's first announced; and with the counts read,
    // a token that only lacks liquidity is turned away by liquidity alone.
    void namesakes_are_judged_as_live()
    {
        write_lines(temp("namesakes.jsonl"), namesake_lines());
        const TokenRule rule = namesakes_rule();
        const BacktestResult result
            = run_on({ temp("namesakes.jsonl") }, { { "namesakes", rule } });
        QCOMPARE(result.refused_messages, std::int64_t(0));
        const RuleOutcome& outcome = result.rules.at(0);
        QCOMPARE(outcome.known_at_start, std::size_t(0));
        std::set<std::string> announced_addresses;
        for (const AnnouncedToken& token : outcome.announced)
            announced_addresses.insert(token.address);
        const std::set<std::string> expected { namesake_address("01"), namesake_address("51") };
        QCOMPARE(announced_addresses, expected);
        QCOMPARE(live_passers(rule), expected);

        // The filled tokens each turned away by the one condition they fail.
        const std::map<std::string, std::size_t> turned_away { { "流动性至少", 1 },
            { "排除仿盘", 1 }, { "同一开发者至多", 1 } };
        std::size_t listed = 0;
        for (const TurnedAway& row : outcome.turned_away) {
            const auto expected_row = turned_away.find(row.condition);
            QCOMPARE(row.tokens, expected_row == turned_away.end() ? 0 : expected_row->second);
            listed += expected_row != turned_away.end() ? 1 : 0;
        }
        QCOMPARE(listed, turned_away.size());
    }

    void cancel_ends_the_run_midway()
    {
        // Long enough for several reads of the file: a quiet token's updates.
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        const std::string quiet = lines.back();
        lines.insert(lines.end(), 5000, quiet);
        write_lines(temp("long.jsonl"), lines);
        std::atomic<bool> cancel = false;
        BacktestSetup setup;
        setup.recordings = { temp("long.jsonl") };
        setup.rules = { liquid_rule() };
        setup.progress_every_bytes = 1000;
        std::uint64_t read_at_cancel = 0;
        const BacktestResult result = run_backtest(
            setup,
            [&](const BacktestProgress& progress) {
                if (!cancel) {
                    read_at_cancel = progress.bytes_read;
                    cancel = true;
                }
            },
            &cancel);
        QVERIFY(result.cancelled);
        QVERIFY(
            read_at_cancel > 0 && read_at_cancel < std::filesystem::file_size(temp("long.jsonl")));
        QVERIFY(result.messages > 0);
        QVERIFY(result.messages < fixture_.messages + 5000);
        QVERIFY(summary_text(result).find("已取消") != std::string::npos);
    }
};

QTEST_APPLESS_MAIN(BacktestEngineTest)
#include "tst_backtest_engine.moc"
