// The watchlist in the store: each watched token's entries into 即将打满 and
// 已打满 noted once each as its updates are written, a history from the moment
// it was added, kept beyond the pool's ceiling, and its bound.

#include <QtTest>

#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"
#include "tokens/watchlist.h"

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(json)

namespace {

constexpr double START = 1'700'000'000.0;

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

json token(int n, double progress)
{
    return monitor::test::passing_token(address(n),
        { { "name", "Token" }, { "symbol", "TK" }, { "holders", 300 }, { "liquidity", 20000 },
            { "marketCap", 50000 }, { "progress", progress } });
}

}  // namespace

class WatchlistTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Progress when added, then one update a second; the notes: stage
    // (1 filling, 2 filled) and how many seconds after the start.
    void each_late_stage_is_noted_once_data()
    {
        QTest::addColumn<double>("added_at_progress");
        QTest::addColumn<json>("progress");
        QTest::addColumn<QList<int>>("stages");
        QTest::addColumn<QList<int>>("seconds");
        QTest::newRow("crosses then fills") << 0.5 << json::array({ 0.6, 0.75, 0.9, 1.0, 1.0 })
                                            << QList<int> { 1, 2 } << QList<int> { 2, 4 };
        QTest::newRow("dips back and crosses again")
            << 0.5 << json::array({ 0.8, 0.6, 0.8, 1.0, 0.9, 1.0 }) << QList<int> { 1, 2 }
            << QList<int> { 1, 4 };
        QTest::newRow("straight to full")
            << 0.5 << json::array({ 1.0 }) << QList<int> { 2 } << QList<int> { 1 };
        QTest::newRow("already filling when added")
            << 0.8 << json::array({ 0.9, 1.0 }) << QList<int> { 2 } << QList<int> { 2 };
        QTest::newRow("already full when added")
            << 1.0 << json::array({ 0.9, 1.0 }) << QList<int> {} << QList<int> {};
        QTest::newRow("unreadable progress")
            << 0.5 << json::array({ "soon", 0.5 }) << QList<int> {} << QList<int> {};
    }

    void each_late_stage_is_noted_once()
    {
        QFETCH(double, added_at_progress);
        QFETCH(json, progress);
        QFETCH(QList<int>, stages);
        QFETCH(QList<int>, seconds);
        TokenStore store;
        store.handle_new_tokens(json::array({ token(1, added_at_progress), token(2, 0.1) }), START);
        QVERIFY(watch_token(store, address(1), START));
        double at = START;
        for (const json& value : progress) {
            at += 1.0;
            store.handle_update_tokens(
                json::array({ { { "contractAddress", address(1) }, { "progress", value } },
                    { { "contractAddress", address(2) }, { "progress", 1.0 } } }),
                at);
        }
        QList<int> noted_stages;
        QList<int> noted_seconds;
        for (const StageNote& note : store.watchlist().take_stage_notes()) {
            QCOMPARE(note.address, address(1));  // the unwatched token is no news
            noted_stages << int(note.stage);
            noted_seconds << int(note.at - START);
        }
        QCOMPARE(noted_stages, stages);
        QCOMPARE(noted_seconds, seconds);
        QVERIFY(store.watchlist().take_stage_notes().empty());
    }

    void a_watched_token_has_a_history_and_can_be_removed()
    {
        TokenStore store;
        store.handle_new_tokens(json::array({ token(1, 0.5) }), START);
        QVERIFY(!store.history().tracks(address(1)));
        QVERIFY(watch_token(store, address(1), START));
        QVERIFY(!watch_token(store, address(1), START));  // once
        QVERIFY(!watch_token(store, address(9), START));  // not in the pool
        QVERIFY(store.history().tracks(address(1)));
        const WatchedToken* watched = store.watchlist().find(address(1));
        QVERIFY(watched);
        QCOMPARE(watched->market_cap_at_add, 50000.0);
        QVERIFY(watched->history);
        QVERIFY(watched->history.series()->watched());

        store.handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "progress", 0.8 } } }), START + 1);
        QVERIFY(store.watchlist().remove(address(1)));
        QVERIFY(!store.watchlist().contains(address(1)));
        QVERIFY(store.watchlist().take_stage_notes().empty());  // its notes went with it
        QVERIFY(!store.watchlist().remove(address(1)));
    }

    // Like the pin, a watched token stays while the ceiling removes the
    // tokens idle longest.
    void the_ceiling_spares_watched_tokens()
    {
        TokenStore store(10);
        // Tokens heard of through updates only, none a candidate: nothing
        // else keeps them. 200 and 201 are idle longest.
        const auto unranked = [](int n) {
            json update = token(n, 0.1);
            update["exclusive"] = 0;
            return update;
        };
        store.handle_update_tokens(json::array({ unranked(200), unranked(201) }), START);
        QVERIFY(watch_token(store, address(200), START));
        json updates = json::array();
        for (int n = 300; n < 330; ++n)
            updates.push_back(unranked(n));
        store.handle_update_tokens(updates, START + 10);
        store.cleanup_token_pool(START + 20);
        QCOMPARE(store.all_tokens_pool().size(), std::size_t(10));
        QVERIFY(store.all_tokens_pool().contains(address(200)));
        QVERIFY(!store.all_tokens_pool().contains(address(201)));
    }

    void the_list_is_bounded()
    {
        TokenStore store;
        json batch = json::array();
        for (int n = 0; n <= int(Watchlist::MAX_WATCHED); ++n)
            batch.push_back(token(n, 0.1));
        store.handle_new_tokens(batch, START);
        for (int n = 0; n < int(Watchlist::MAX_WATCHED); ++n)
            QVERIFY(watch_token(store, address(n), START));
        QVERIFY(!watch_token(store, address(int(Watchlist::MAX_WATCHED)), START));
        QCOMPARE(store.watchlist().size(), Watchlist::MAX_WATCHED);
    }
};

QTEST_APPLESS_MAIN(WatchlistTest)
#include "tst_watchlist.moc"
