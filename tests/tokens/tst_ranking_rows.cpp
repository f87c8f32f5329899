// The ranking's rows as data: order, cut and pin, the marks of each row and
// the one-shot annotations they consume, without any widget.

#include "scored_tokens.h"
#include "tokens/ranking_rows.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"

#include <QtTest>

#include <cstdio>

using namespace monitor;
using nlohmann::json;

namespace {

// A fixed start for the clock, in seconds, so that flash deadlines can be compared exactly.
constexpr double T0 = 1'700'000'000.0;

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

// Scores 35 with 11 holders, 45 with 51, 55 with 201 and 65 with 1001.
json token(int n, int holders = 11)
{
    return test::passing_token(address(n), { { "holders", holders }, { "liquidity", 3000 } });
}

// A store together with the state that lasts from one refresh to the next. Tests move now by hand
// and call rows() once per refresh; because seen carries over, how often rows() is called decides
// which tokens count as newly listed.
struct Board {
    TokenStore store;
    std::unordered_set<std::string> seen;
    double now = T0;

    void announce(const std::vector<int>& holders)
    {
        json batch = json::array();
        // Tokens are numbered from 1 by position, so announcing a longer list again addresses the
        // same tokens and adds the new ones at the end.
        for (std::size_t i = 0; i < holders.size(); ++i)
            batch.push_back(token(int(i) + 1, holders[i]));
        store.handle_new_tokens(std::move(batch), now);
    }
    void receive(json update)
    {
        store.handle_update_tokens(json::array({ std::move(update) }), now);
    }
    monitor::CompactRecord& pool(int n) { return *store.all_tokens_pool().at(address(n)); }
    // The pin is given the very record the pool holds now, so the token must be announced first.
    void pin(int n) { store.set_search_result_token(store.all_tokens_pool().at(address(n))); }

    // One refresh: the rows, and the seen set for the next one.
    RankingRows rows()
    {
        // The ranking is computed against the previous refresh's set, which is replaced only
        // afterwards; the other way round no row could be newly listed.
        RankingRows result = compute_ranking_rows(store, seen, now);
        seen = result.display_set;
        return result;
    }
};

// Turns the rows back into token numbers: the "0x" is cut off and the rest read as hex, so
// address(10), ending in "0a", gives 10.
QList<int> order_of(const RankingRows& ranking)
{
    QList<int> order;
    for (const RankingRow& row : ranking.rows)
        order << int(std::stoul(row.address.substr(2), nullptr, 16));
    return order;
}

// The text of the error ordering_value() throws for the value, or an empty string if it converts.
// Tests compare a row's reported error with this instead of spelling the message out.
std::string conversion_message(const json& value)
{
    try {
        ordering_value(value);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return {};
}

}  // namespace

class TestRankingRows : public QObject {
    Q_OBJECT

private slots:
    void order_cut_and_pin_data()
    {
        QTest::addColumn<QList<int>>("holders");  // token n has holders[n - 1]
        QTest::addColumn<int>("pinned");  // 0: nothing pinned
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("no candidates") << QList<int> {} << 0 << QList<int> {};
        // The scores are 35, 45, 35, 65 and 45: token 4 leads, then 2 and 5 tie, then 1 and 3.
        QTest::newRow("by score, ties in map order")
            << QList<int> { 11, 51, 11, 1001, 51 } << 0 << QList<int> { 4, 2, 5, 1, 3 };
        // Parentheses make 49 copies of 51, where braces would make a list of two numbers. With
        // three more tokens at the lower score, one of the 50 places is left for them, and it goes
        // to token 50, the earliest.
        QList<int> straddling(49, 51);
        straddling << 11 << 11 << 11;
        QList<int> first_fifty;
        for (int n = 1; n <= 50; ++n)
            first_fifty << n;
        QTest::newRow("ties straddling the cut") << straddling << 0 << first_fifty;
        QTest::newRow("pinned among the shown")
            << QList<int> { 51, 11, 1001 } << 2 << QList<int> { 2, 3, 1 };
        // All 51 tokens tie, so token 51 is the one cut off. Pinned, it comes back in front of the
        // full fifty and makes 51 rows.
        QList<int> fifty_one(51, 51);
        QList<int> pinned_outside { 51 };
        pinned_outside << first_fifty;
        QTest::newRow("pinned below the cut adds a row") << fifty_one << 51 << pinned_outside;
        // With 5 holders token 2 is no candidate by itself, yet the pin still gives it the first
        // row.
        QTest::newRow("pinned that never scored")
            << QList<int> { 51, 5 } << 2 << QList<int> { 2, 1 };
    }

    void order_cut_and_pin()
    {
        QFETCH(QList<int>, holders);
        QFETCH(int, pinned);
        QFETCH(QList<int>, expected);
        Board board;
        board.announce({ holders.begin(), holders.end() });
        // 0 can stand for no pin because token numbers start at 1. Pinning comes after the
        // announcement, which puts the record into the pool.
        if (pinned)
            board.pin(pinned);

        const RankingRows ranking = board.rows();
        QCOMPARE(order_of(ranking), expected);
        for (std::size_t i = 0; i < ranking.rows.size(); ++i) {
            const RankingRow& row = ranking.rows[i];
            // The pinned token is the first row and the only one marked, even where its score
            // would place it lower.
            QCOMPARE(row.marks.is_search_result, pinned != 0 && i == 0);
            QCOMPARE(row.pool_record, board.store.all_tokens_pool().at(row.address));
            // Nothing has left the pool here, so the pinned row's record is still the pool's own.
            QCOMPARE(row.record, row.pool_record);
        }
        // Equal sizes mean that a pinned token is in the set too and that no token is listed
        // twice.
        QCOMPARE(ranking.display_set.size(), ranking.rows.size());
        QVERIFY(!ranking.sort_error);
    }

    void flash_starts_on_listing_and_ends_after_three_seconds()
    {
        Board board;
        board.announce({ 51, 11 });
        // The seen set is still empty, so both tokens are newly listed and get their deadline
        // written to the pool record.
        RankingRows first = board.rows();
        for (const RankingRow& row : first.rows) {
            QVERIFY(row.marks.is_newly_listed);
            QVERIFY(row.marks.is_flashing);
            QCOMPARE(row.pool_record->at(FLASH_UNTIL_KEY), json(T0 + FLASH_SECONDS));
        }

        board.now = T0 + 2.9;
        board.announce({ 51, 11, 1001 });  // token 3 enters on top; 1 and 2 stay listed
        const RankingRows second = board.rows();
        QCOMPARE(order_of(second), (QList<int> { 3, 1, 2 }));
        QVERIFY(second.rows[0].marks.is_newly_listed && second.rows[0].marks.is_flashing);
        QVERIFY(!second.rows[1].marks.is_newly_listed && second.rows[1].marks.is_flashing);
        // Staying listed does not extend the deadline: token 1 keeps the one from its first
        // listing.
        QCOMPARE(second.rows[1].pool_record->at(FLASH_UNTIL_KEY), json(T0 + FLASH_SECONDS));

        // Token 1 stops here, while token 3, listed 2.9 seconds later, still has that much time
        // left.
        board.now = T0 + FLASH_SECONDS;  // the deadline itself no longer flashes
        const RankingRows third = board.rows();
        QVERIFY(!third.rows[1].marks.is_flashing);
        QVERIFY(third.rows[0].marks.is_flashing);
    }

    void relisted_token_flashes_again()
    {
        Board board;
        board.announce({ 51, 11 });
        board.rows();
        // Ten seconds is past the first flash, so a flash seen later can only come from a new
        // listing.
        board.now += 10;
        board.receive({ { "contractAddress", address(2) }, { "progress", 0.99 } });  // leaves
        // This refresh matters beyond its check: it replaces the seen set with one that lacks
        // token 2. Without it, token 2 would come back as already seen and not flash.
        QCOMPARE(order_of(board.rows()), QList<int> { 1 });
        board.receive({ { "contractAddress", address(2) }, { "progress", 0.5 } });  // back
        const RankingRows back = board.rows();
        QCOMPARE(order_of(back), (QList<int> { 1, 2 }));
        QVERIFY(!back.rows[0].marks.is_flashing);
        QVERIFY(back.rows[1].marks.is_newly_listed && back.rows[1].marks.is_flashing);
    }

    void price_mark_is_shown_once_data()
    {
        QTest::addColumn<QByteArray>("state");  // JSON; empty: absent
        QTest::addColumn<int>("mark");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("up") << QByteArray(R"("up")") << int(PriceMark::Up)
                            << QByteArray(R"("unchanged")");
        QTest::newRow("down") << QByteArray(R"("down")") << int(PriceMark::Down)
                              << QByteArray(R"("unchanged")");
        QTest::newRow("unchanged")
            << QByteArray(R"("unchanged")") << int(PriceMark::None) << QByteArray(R"("unchanged")");
        QTest::newRow("another text")
            << QByteArray(R"("sideways")") << int(PriceMark::Other) << QByteArray(R"("unchanged")");
        QTest::newRow("a number") << QByteArray("1") << int(PriceMark::Other)
                                  << QByteArray(R"("unchanged")");
        // A missing state shows no mark and stays missing; the reset to "unchanged" applies to a
        // state that is there.
        QTest::newRow("absent") << QByteArray() << int(PriceMark::None) << QByteArray();
    }

    void price_mark_is_shown_once()
    {
        QFETCH(QByteArray, state);
        QFETCH(int, mark);
        QFETCH(QByteArray, after);
        Board board;
        board.announce({ 11 });
        // Erasing makes the state absent whatever the announcement left in the record.
        if (state.isEmpty())
            board.pool(1).erase(PRICE_CHANGE_STATE_KEY);
        else
            board.pool(1).set(PRICE_CHANGE_STATE_KEY, json::parse(state.toStdString()));

        QCOMPARE(int(board.rows().rows[0].marks.price), mark);
        if (after.isEmpty())
            QVERIFY(!board.pool(1).contains(PRICE_CHANGE_STATE_KEY));
        else
            QCOMPARE(board.pool(1).at(PRICE_CHANGE_STATE_KEY), json::parse(after.toStdString()));
        // The refresh above consumed the mark in the pool record, so the next one shows none,
        // whichever state the row began with.
        QCOMPARE(board.rows().rows[0].marks.price, PriceMark::None);
    }

    void new_buys_are_shown_once_data()
    {
        QTest::addColumn<QByteArray>("buy_change");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("unreadable");

        QTest::newRow("new buys") << QByteArray("5") << true << QByteArray("0") << false;
        QTest::newRow("a real") << QByteArray("0.5") << true << QByteArray("0") << false;
        QTest::newRow("none") << QByteArray("0") << false << QByteArray("0") << false;
        // Only a value above zero is shown and then reset to 0. A negative one stays as it is, and
        // so do values that cannot be read as a number, which are reported as an error instead.
        QTest::newRow("negative") << QByteArray("-3") << false << QByteArray("-3") << false;
        QTest::newRow("true") << QByteArray("true") << true << QByteArray("0") << false;
        QTest::newRow("a text") << QByteArray(R"("many")") << false << QByteArray(R"("many")")
                                << true;
        QTest::newRow("null") << QByteArray("null") << false << QByteArray("null") << true;
    }

    void new_buys_are_shown_once()
    {
        QFETCH(QByteArray, buy_change);
        QFETCH(bool, shown);
        QFETCH(QByteArray, after);
        QFETCH(bool, unreadable);
        Board board;
        board.announce({ 11 });
        const json value = json::parse(buy_change.toStdString());
        board.pool(1).set(BUY_CHANGE_KEY, json(value));

        // A copy, since the ranking returned by rows() is gone at the end of this statement and a
        // reference into it would dangle.
        const RankingRow row = board.rows().rows[0];
        QCOMPARE(row.marks.buys_shown, shown);
        QCOMPARE(board.pool(1).at(BUY_CHANGE_KEY), json::parse(after.toStdString()));
        QCOMPARE(row.buy_error.has_value(), unreadable);
        if (unreadable)
            QCOMPARE(*row.buy_error, conversion_message(value));
    }

    void unreadable_score_and_deadline_count_as_absent()
    {
        Board board;
        board.announce({ 1001, 11, 51 });
        board.rows();
        // A received score stays when the score then fails (on countBuy).
        board.receive(
            { { "contractAddress", address(1) }, { "score", "high" }, { "countBuy", "x" } });
        board.pool(3).set(FLASH_UNTIL_KEY, json("soon"));

        const RankingRows ranking = board.rows();
        QCOMPARE(order_of(ranking), (QList<int> { 3, 2, 1 }));  // "high" sorts as 0
        QCOMPARE(ranking.sort_error, std::optional(conversion_message("high")));
        QCOMPARE(ranking.rows[0].flash_error, std::optional(conversion_message("soon")));
        QVERIFY(!ranking.rows[0].marks.is_flashing);
        QVERIFY(!ranking.rows[1].flash_error);
    }

    void pinned_record_resolves_against_the_pool()
    {
        Board board;
        board.announce({ 51, 11 });
        board.pin(2);
        // This shared pointer keeps the record reachable for the checks after the pool has dropped
        // it.
        const TokenRecord old_record = board.store.search_result_token();
        board.rows();
        board.now += 3600;
        // Token 2 finishes, is cleaned up, then comes back through an update: the
        // pin keeps the old record, the pool holds a new one.
        board.receive({ { "contractAddress", address(2) }, { "progress", 1 } });
        board.now += 3600;
        // Only the finished token goes; token 1 is just as old and stays.
        QCOMPARE(board.store.cleanup_token_pool(board.now), std::size_t(1));

        // Without a pool record the row has no marks and writes nothing.
        old_record->set(PRICE_CHANGE_STATE_KEY, json(PRICE_UP));
        old_record->set(BUY_CHANGE_KEY, json(3));
        // With nothing seen, the row counts as newly listed, the case in which a pool record gets
        // a new deadline. The old record must keep its first one, and its price and buy values
        // must be neither shown nor reset.
        board.seen.clear();
        const RankingRows removed = board.rows();
        QCOMPARE(removed.rows[0].record, old_record);
        QVERIFY(!removed.rows[0].pool_record);
        QCOMPARE(
            removed.rows[0].marks, (RankingMarks { true, false, true, PriceMark::None, false }));
        QCOMPARE(old_record->at(PRICE_CHANGE_STATE_KEY), json(PRICE_UP));
        QCOMPARE(old_record->at(BUY_CHANGE_KEY), json(3));
        QCOMPARE(old_record->at(FLASH_UNTIL_KEY), json(T0 + FLASH_SECONDS));

        // The first update creates the new pool record with a price, and the second raises it,
        // which sets the up mark. One update alone would have no earlier price to compare with.
        board.receive({ { "contractAddress", address(2) }, { "price", 1 } });
        board.receive({ { "contractAddress", address(2) }, { "price", 2 }, { "countBuy", 4 } });
        const RankingRows back = board.rows();
        // The row still carries the pinned record, while its marks come from the pool's.
        QCOMPARE(back.rows[0].record, old_record);
        QCOMPARE(back.rows[0].pool_record, board.store.all_tokens_pool().at(address(2)));
        QVERIFY(back.rows[0].pool_record != old_record);
        QCOMPARE(back.rows[0].marks.price, PriceMark::Up);
        QVERIFY(back.rows[0].marks.buys_shown);
        // Both records held an up mark and new buys, so the reset values here show that it was the
        // pool's record that was consumed.
        QCOMPARE(board.pool(2).at(PRICE_CHANGE_STATE_KEY), json(PRICE_UNCHANGED));
        QCOMPARE(board.pool(2).at(BUY_CHANGE_KEY), json(0));
    }

    void address_text_of_odd_values_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"({"contractAddress": "0xAb"})") << "0xAb";
        QTest::newRow("absent") << QByteArray("{}") << "";
        QTest::newRow("null") << QByteArray(R"({"contractAddress": null})") << "";
        // A value that is not text is shown as its JSON text, while null counts as absent and
        // gives an empty string.
        QTest::newRow("number") << QByteArray(R"({"contractAddress": 12})") << "12";
    }

    void address_text_of_odd_values()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(address_text(json::parse(record.toStdString()))), expected);
    }
};

// Runs the tests without an application object, which is enough as no widget or event loop is
// involved.
QTEST_APPLESS_MAIN(TestRankingRows)
#include "tst_ranking_rows.moc"
