// The ranking narrowed by the trader's rule: only candidates that pass, the
// best 50 of them in the usual order, the pinned record on top regardless.

#include "scored_tokens.h"
#include "tokens/ranking_rows.h"

#include <QtTest>

#include <cstdio>

using namespace monitor;
using nlohmann::json;

namespace {

// A fixed time handed to the store and the ranking, so the tests need no real clock.
constexpr double T0 = 1'700'000'000.0;

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

// Holders decide the score (11: 35, 51: 45, 201: 55, 1001: 65); liquidity
// decides the rule below.
json token(int n, int holders, int liquidity)
{
    return test::passing_token(address(n), { { "holders", holders }, { "liquidity", liquidity } });
}

// The bound itself passes: in the first test a liquidity of 10000 is kept and 9999 is not.
TokenRule liquid_only()
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    return rule;
}

// The store ranks by its own rule while filtered.
RankingRows rank_filtered(TokenStore& store, const TokenRule& rule,
    const std::unordered_set<std::string>& seen = {}, double now = T0)
{
    store.set_rule(rule);
    store.set_ranking_filtered(true);
    RankingRows rows = compute_ranking_rows(store, seen, now);
    store.set_ranking_filtered(false);
    return rows;
}

// Undoes address(): drops the "0x" and reads the rest as hex, so expected orders can be written as
// the plain numbers given to token().
QList<int> order_of(const RankingRows& ranking)
{
    QList<int> order;
    for (const RankingRow& row : ranking.rows)
        order << int(std::stoul(row.address.substr(2), nullptr, 16));
    return order;
}

}  // namespace

class FilteredRankingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void only_passing_candidates_in_the_usual_order()
    {
        TokenStore store;
        // 1 and 3 are illiquid and score highest; 2, 4, 5 pass.
        store.handle_new_tokens(
            json::array({ token(1, 1001, 5000), token(2, 51, 20000), token(3, 1001, 9999),
                token(4, 201, 10000), token(5, 51, 50000) }),
            T0);
        const TokenRule rule = liquid_only();
        QCOMPARE(order_of(rank_filtered(store, rule)), (QList<int> { 4, 2, 5 }));
        QCOMPARE(order_of(compute_ranking_rows(store, {}, T0)), (QList<int> { 1, 3, 4, 2, 5 }));
    }

    void the_best_fifty_that_pass()
    {
        TokenStore store;
        json batch = json::array();
        // 60 illiquid tokens outscore 60 liquid ones: the filter still fills 50 rows.
        for (int n = 1; n <= 60; ++n)
            batch.push_back(token(n, 1001, 5000));
        for (int n = 61; n <= 120; ++n)
            batch.push_back(token(n, n <= 70 ? 51 : 201, 20000));
        store.handle_new_tokens(std::move(batch), T0);
        const TokenRule rule = liquid_only();
        const QList<int> order = order_of(rank_filtered(store, rule));
        QCOMPARE(order.size(), 50);
        QCOMPARE(order.front(), 71);  // the best liquid ones, in insertion order
        QCOMPARE(order.back(), 120);
    }

    void the_pinned_record_stays_on_top_whether_it_passes_or_not_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<QList<int>>("order");
        // Token 1 fails with a liquidity of 5000 but leads while pinned. Token 2 passes and would
        // rank below 4 (45 against 55); pinned, it moves up and must not appear a second time in
        // its usual place.
        QTest::newRow("pinned fails the rule") << 1 << QList<int> { 1, 4, 2 };
        QTest::newRow("pinned passes the rule") << 2 << QList<int> { 2, 4 };
    }

    void the_pinned_record_stays_on_top_whether_it_passes_or_not()
    {
        QFETCH(int, pinned);
        QFETCH(QList<int>, order);
        TokenStore store;
        store.handle_new_tokens(
            json::array({ token(1, 1001, 5000), token(2, 51, 20000), token(4, 201, 20000) }), T0);
        store.set_search_result_token(store.all_tokens_pool().at(address(pinned)));
        const TokenRule rule = liquid_only();
        const RankingRows ranking = rank_filtered(store, rule);
        QCOMPARE(order_of(ranking), order);
        QVERIFY(ranking.rows.front().marks.is_search_result);
    }

    void filtered_rows_keep_every_mark()
    {
        TokenStore store;
        store.handle_new_tokens(json::array({ token(1, 51, 20000) }), T0);
        store.handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "price", 1 } } }), T0);
        store.handle_update_tokens(
            json::array({ { { "contractAddress", address(1) }, { "price", 2 } } }), T0);
        const TokenRule rule = liquid_only();
        const RankingRows first = rank_filtered(store, rule);
        QCOMPARE(first.rows.size(), std::size_t(1));
        QVERIFY(first.rows[0].marks.is_newly_listed);
        QVERIFY(first.rows[0].marks.is_flashing);
        QCOMPARE(first.rows[0].marks.price, PriceMark::Up);
        // Consumed as without a filter: the next drawing is plain.
        const RankingRows second = rank_filtered(store, rule, first.display_set, T0 + 4);
        QCOMPARE(second.rows[0].marks.price, PriceMark::None);
        QVERIFY(!second.rows[0].marks.is_flashing);
    }

    void an_empty_rule_ranks_like_no_filter()
    {
        TokenStore store;
        json batch = json::array();
        for (int n = 1; n <= 70; ++n)
            batch.push_back(token(n, n % 3 ? 51 : 1001, 3000 + n));
        store.handle_new_tokens(std::move(batch), T0);
        const TokenRule everything;
        QCOMPARE(order_of(rank_filtered(store, everything)),
            order_of(compute_ranking_rows(store, {}, T0)));
    }
};

QTEST_APPLESS_MAIN(FilteredRankingTest)
#include "tst_filtered_ranking.moc"
