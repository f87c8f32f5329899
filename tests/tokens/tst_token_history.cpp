// A token's history: what makes a sample, the bound and its thinning, which
// tokens are tracked and that a token's history leaves with it.

#include "scored_tokens.h"
#include "tokens/token_history.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"

#include <QtTest>

#include <cmath>
#include <optional>
#include <utility>

using monitor::HistoryWatch;
using monitor::SampleField;
using monitor::TokenHistory;
using monitor::TokenSample;
using monitor::TokenSeries;
using monitor::TokenStore;
using nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;
const std::string ADDRESS = "0x1111111111111111111111111111111111111111";
const std::string OTHER = "0x2222222222222222222222222222222222222222";

// A token that passes every gate of the score (59 points).
json scored_token(const std::string& address)
{
    return monitor::test::passing_token(address,
        { { "name", "Moon" }, { "symbol", "MOON" }, { "holders", 300 }, { "liquidity", 5000 },
            { "marketCap", 20000 }, { "count", 100 }, { "countBuy", 60 }, { "countSell", 40 },
            { "price", "0.0001" }, { "holdersTop10Percent", 0.1 },
            { "holdersInsiderPercent", 0.01 }, { "holdersSniperPercent", 0.02 },
            { "volume", 10 } });
}

TokenSample sample_at(double time, double price, double holders = 100)
{
    TokenSample sample;
    sample.time = time;
    sample.set(SampleField::price, price);
    sample.set(SampleField::holders, holders);
    return sample;
}

}  // namespace

class TestTokenHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void an_update_samples_when_a_figure_moves_data();
    void an_update_samples_when_a_figure_moves();
    void samples_carry_the_store_time_and_the_computed_score();
    void untracked_tokens_have_no_history();
    void shown_rows_are_tracked_only_while_pooled();
    void the_bound_keeps_the_first_sample_and_each_extreme();
    void thinning_halves_only_the_older_half();
    void a_token_dropped_by_the_pool_loses_its_history();
    void the_stalest_unwatched_series_makes_room();
    void a_watch_handed_on_holds_once();
};

void TestTokenHistory::an_update_samples_when_a_figure_moves_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");  // as JSON
    QTest::addColumn<bool>("sampled");

    QTest::newRow("price") << "price" << QByteArray(R"("0.0002")") << true;
    QTest::newRow("market cap") << "marketCap" << QByteArray("30000") << true;
    QTest::newRow("liquidity") << "liquidity" << QByteArray("6000.5") << true;
    QTest::newRow("holders") << "holders" << QByteArray("301") << true;
    QTest::newRow("buys") << "countBuy" << QByteArray("61") << true;
    QTest::newRow("sells") << "countSell" << QByteArray("41") << true;
    QTest::newRow("top-10 share") << "holdersTop10Percent" << QByteArray("0.25") << true;
    QTest::newRow("insider share") << "holdersInsiderPercent" << QByteArray("0.02") << true;
    QTest::newRow("sniper share") << "holdersSniperPercent" << QByteArray("0.03") << true;
    // Finishing stops the score: the score alone moves (to 0).
    QTest::newRow("score") << "progress" << QByteArray("0.96") << true;
    QTest::newRow("volume is not charted") << "volume" << QByteArray("99") << false;
    QTest::newRow("same price as text") << "price" << QByteArray(R"("0.00010")") << false;
    QTest::newRow("unreadable price") << "price" << QByteArray(R"("n/a")") << true;
}

void TestTokenHistory::an_update_samples_when_a_figure_moves()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, sampled);

    TokenStore store;
    store.handle_new_tokens(json::array({ scored_token(ADDRESS) }), T0);
    const auto series = monitor::track_pooled_token(store, ADDRESS, T0);
    QVERIFY(series);
    QCOMPARE(series->samples().size(), std::size_t(1));

    json update = { { "contractAddress", ADDRESS } };
    update[key.toStdString()] = json::parse(value.toStdString());
    store.handle_update_tokens(json::array({ update }), T0 + 5);

    QCOMPARE(series->samples().size(), std::size_t(sampled ? 2 : 1));
    QCOMPARE(series->revision(), std::uint64_t(sampled ? 2 : 1));
}

void TestTokenHistory::samples_carry_the_store_time_and_the_computed_score()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ scored_token(ADDRESS) }), T0);
    const auto series = monitor::track_pooled_token(store, ADDRESS, T0 + 1);
    store.handle_update_tokens(
        json::array({ { { "contractAddress", ADDRESS }, { "holders", 600 } } }), T0 + 7);
    store.handle_update_tokens(
        json::array({ { { "contractAddress", ADDRESS }, { "progress", 0.99 } } }), T0 + 9);

    const auto& samples = series->samples();
    QCOMPARE(samples.size(), std::size_t(3));
    QCOMPARE(samples[0].time, T0 + 1);
    QCOMPARE(samples[1].time, T0 + 7);
    QCOMPARE(samples[1].value(SampleField::holders), 600.0);
    QCOMPARE(samples[0].value(SampleField::price), 0.0001);
    // 59 points, then 64 with more holders, then gated to 0 (the record
    // keeps its last positive score; the chart shows the score as computed).
    QCOMPARE(samples[0].value(SampleField::score), 59.0);
    QCOMPARE(samples[1].value(SampleField::score), 64.0);
    QCOMPARE(samples[2].value(SampleField::score), 0.0);
}

void TestTokenHistory::untracked_tokens_have_no_history()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ scored_token(ADDRESS) }), T0);
    store.handle_update_tokens(
        json::array({ { { "contractAddress", ADDRESS }, { "holders", 600 } } }), T0 + 1);
    QVERIFY(!store.history().tracks(ADDRESS));
    QCOMPARE(store.history().size(), std::size_t(0));
    QVERIFY(!monitor::track_pooled_token(store, OTHER, T0));
}

void TestTokenHistory::shown_rows_are_tracked_only_while_pooled()
{
    TokenStore store;
    store.handle_new_tokens(json::array({ scored_token(ADDRESS) }), T0);
    const monitor::TokenRecord pooled = store.all_tokens_pool().at(ADDRESS);
    const monitor::TokenRecord unpooled = monitor::make_token_record(scored_token(OTHER));
    monitor::track_shown_tokens(store, { pooled, unpooled, nullptr }, T0);
    QVERIFY(store.history().tracks(ADDRESS));
    QVERIFY(!store.history().tracks(OTHER));
}

void TestTokenHistory::the_bound_keeps_the_first_sample_and_each_extreme()
{
    TokenSeries series;
    constexpr int ADDED = 5000;
    constexpr int PEAK = 37;
    constexpr int DIP = 1234;
    for (int i = 0; i < ADDED; ++i) {
        const double price = i == PEAK ? 9.0 : 1.0 + (i % 7) * 0.01;
        const double holders = i == DIP ? 1.0 : 100.0 + i % 5;
        QVERIFY(series.add(sample_at(T0 + i, price, holders)));
        QVERIFY(series.samples().size() <= TokenSeries::MAX_SAMPLES);
    }
    const auto& samples = series.samples();
    QCOMPARE(samples.front().time, T0);
    QCOMPARE(samples.back().time, T0 + ADDED - 1);
    const auto has_time = [&](double t) {
        return std::any_of(
            samples.begin(), samples.end(), [&](const auto& s) { return s.time == t; });
    };
    QVERIFY(has_time(T0 + PEAK));
    QVERIFY(has_time(T0 + DIP));
    QVERIFY(std::is_sorted(samples.begin(), samples.end(),
        [](const TokenSample& a, const TokenSample& b) { return a.time < b.time; }));
    QCOMPARE(series.revision(), std::uint64_t(ADDED));
}

void TestTokenHistory::thinning_halves_only_the_older_half()
{
    std::vector<TokenSample> samples;
    for (int i = 0; i < 16; ++i)
        samples.push_back(sample_at(i, 1.0 + (i % 2) * 0.5));  // odd samples are the highs
    samples[5].set(SampleField::price, 3.0);  // the peak, at an odd place
    samples[3].set(SampleField::price, 0.5);  // the low, at an odd place
    monitor::thin_older_half(samples);

    std::vector<double> times;
    for (const TokenSample& sample : samples)
        times.push_back(sample.time);
    // The older half (0..7) keeps its even places, the low (3) and the peak
    // (5); the other figures are all equal, their extremes the first sample.
    const std::vector<double> expected { 0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    QCOMPARE(times, expected);
}

void TestTokenHistory::a_token_dropped_by_the_pool_loses_its_history()
{
    TokenStore store;
    json finished = scored_token(ADDRESS);
    finished["progress"] = 1;
    store.handle_new_tokens(json::array({ finished }), T0);
    const auto kept_by_a_window = monitor::track_pooled_token(store, ADDRESS, T0);
    QVERIFY(store.history().tracks(ADDRESS));

    QCOMPARE(store.cleanup_token_pool(T0 + 1801), std::size_t(1));
    QVERIFY(!store.history().tracks(ADDRESS));
    // A holder keeps the last data; a comeback starts afresh and untracked.
    QCOMPARE(kept_by_a_window->samples().size(), std::size_t(1));
    store.handle_update_tokens(json::array({ scored_token(ADDRESS) }), T0 + 1802);
    QVERIFY(!store.history().tracks(ADDRESS));
    QCOMPARE(kept_by_a_window->samples().size(), std::size_t(1));
}

void TestTokenHistory::the_stalest_unwatched_series_makes_room()
{
    monitor::CompactRecord record(scored_token(ADDRESS));
    TokenHistory history(2);
    auto watch = std::make_optional<HistoryWatch>(history.track("0xa", record, 1.0, T0));
    history.track("0xb", record, 1.0, T0 + 1);
    history.track("0xc", record, 1.0, T0 + 2);
    QVERIFY(history.tracks("0xa"));
    QVERIFY(!history.tracks("0xb"));
    QVERIFY(history.tracks("0xc"));

    watch.reset();
    history.track("0xd", record, 1.0, T0 + 3);
    QVERIFY(!history.tracks("0xa"));
    QCOMPARE(history.size(), std::size_t(2));
}

// A watch handed on (into a window, say) still holds the series once; the
// emptied one releases nothing.
void TestTokenHistory::a_watch_handed_on_holds_once()
{
    monitor::CompactRecord record(scored_token(ADDRESS));
    TokenHistory history(1);
    HistoryWatch first(history.track("0xa", record, 1.0, T0));
    HistoryWatch second(std::move(first));
    QVERIFY(!first);
    QVERIFY(second.series()->watched());
    HistoryWatch third;
    third = std::move(second);
    {
        HistoryWatch emptied(std::move(first));
    }
    QVERIFY(third.series()->watched());
    history.track("0xb", record, 1.0, T0 + 1);
    QVERIFY(history.tracks("0xa"));

    third = HistoryWatch();
    history.track("0xc", record, 1.0, T0 + 2);
    QVERIFY(!history.tracks("0xa"));
}

QTEST_APPLESS_MAIN(TestTokenHistory)
#include "tst_token_history.moc"
