// 悬停时暂停刷新 on the two tables of the window: while the switch is on and
// the pointer rests over a table, its rows keep their tokens and order and
// their values still change; the marks of the ranking still show once; a new
// pin, a filter or a rule show at once; the pointer's leaving lets the
// market in again. With the switch off nothing is ever held.

#include <QSignalSpy>
#include <QTest>

#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/colors.h"
#include "views/hover_hold.h"
#include "views/new_token_table.h"
#include "views/pointer_events.h"
#include "views/ranking_table.h"

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::point_at;
using monitor::test::scored_token;
using nlohmann::json;

namespace {

constexpr double START = 1'700'000'000.0;

// Both tables over one store, as the window has them.
struct Tables {
    ManualClock clock { START };
    TokenStore store;
    NewTokenTable left;
    RankingTable right { clock };

    Tables()
    {
        // T1..T3, T3 newest; the ranking T3 T2 T1 by holders.
        announce({ scored_token(1, 11), scored_token(2, 51), scored_token(3, 201) });
        refresh();
    }
    static json batch(std::initializer_list<json> elements)
    {
        json array = json::array();
        for (const json& element : elements)
            array.push_back(element);
        return array;
    }
    void announce(std::initializer_list<json> tokens)
    {
        store.handle_new_tokens(batch(tokens), clock.now());
    }
    void receive(std::initializer_list<json> updates)
    {
        store.handle_update_tokens(batch(updates), clock.now());
    }
    void refresh()
    {
        left.refresh_left_table(store.new_tokens_list());
        right.refresh_right_table(store);
    }
    void hold_both(bool enabled)
    {
        left.hover_hold().set_enabled(enabled);
        right.hover_hold().set_enabled(enabled);
        point_at(left, true);
        point_at(right, true);
    }
    static QStringList column(const QTableWidget& table, int column)
    {
        QStringList texts;
        for (int row = 0; row < table.rowCount(); ++row)
            texts << table.item(row, column)->text();
        return texts;
    }
    QStringList left_names() const { return column(left, NewTokenTable::COLUMN_NAME); }
    QStringList right_names() const { return column(right, RankingTable::COLUMN_NAME); }
};

QStringList names(std::initializer_list<int> numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QStringLiteral("T%1").arg(n);
    return texts;
}

const QStringList BEFORE = names({ 3, 2, 1 });

}  // namespace

class HoverHoldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_rows_are_held_only_with_the_switch_on_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("switch on") << true;
        QTest::newRow("switch off") << false;
    }

    void the_rows_are_held_only_with_the_switch_on()
    {
        QFETCH(bool, enabled);
        Tables t;
        t.hold_both(enabled);
        QCOMPARE(t.left.hover_hold().held(), enabled);
        QCOMPARE(t.right.hover_hold().held(), enabled);

        // A newer token that outranks every row, and a change of T1's values.
        t.announce({ scored_token(4, 1001) });
        t.receive({ json {
            { "contractAddress", numbered_address(1) }, { "symbol", "NEW" }, { "holders", 12 } } });
        t.refresh();
        if (enabled) {
            // The held rows stay in place; the newcomer fills a row below them.
            QCOMPARE(t.left_names(), BEFORE + names({ 4 }));
            QCOMPARE(t.right_names(), BEFORE + names({ 4 }));
        } else {
            QCOMPARE(t.left_names(), names({ 4, 3, 2, 1 }));
            QCOMPARE(t.right_names().first(), QStringLiteral("T4"));
        }
        // The values follow the records either way.
        const int t1_row = enabled ? 2 : 3;
        QCOMPARE(t.left.item(t1_row, NewTokenTable::COLUMN_SYMBOL)->text(), QStringLiteral("NEW"));
        QCOMPARE(
            t.right
                .item(t.right_names().indexOf(QStringLiteral("T1")), RankingTable::COLUMN_HOLDERS)
                ->text(),
            QStringLiteral("12"));
    }

    void leaving_lets_the_market_in_again()
    {
        Tables t;
        t.hold_both(true);
        QSignalSpy released(&t.right.hover_hold(), &HoverHold::held_changed);
        t.announce({ scored_token(4, 1001) });
        t.refresh();
        QCOMPARE(t.right_names(), BEFORE + names({ 4 }));

        point_at(t.left, false);
        point_at(t.right, false);
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.front().front().toBool(), false);
        t.refresh();
        QCOMPARE(t.left_names(), names({ 4, 3, 2, 1 }));
        QCOMPARE(t.right_names(), names({ 4, 3, 2, 1 }));
    }

    void switching_off_under_the_pointer_releases()
    {
        Tables t;
        t.hold_both(true);
        QSignalSpy changes(&t.right.hover_hold(), &HoverHold::held_changed);
        t.right.hover_hold().set_enabled(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!t.right.hover_hold().held());
        t.announce({ scored_token(4, 1001) });
        t.refresh();
        QCOMPARE(t.right_names().first(), QStringLiteral("T4"));
    }

    // A held row is marked from its pool record like a live one: a price
    // move shows once, and no held row flashes as if newly listed.
    void a_held_ranking_still_shows_a_price_move_once()
    {
        Tables t;
        t.clock.advance(10.0);  // the first drawing's flashes are over
        t.refresh();
        t.hold_both(true);
        t.receive({ json { { "contractAddress", numbered_address(2) }, { "price", "0.5" } } });
        t.receive({ json { { "contractAddress", numbered_address(2) }, { "price", "0.7" } } });
        t.refresh();
        QCOMPARE(t.right_names(), BEFORE);
        QTableWidgetItem* price = t.right.item(1, RankingTable::COLUMN_PRICE);
        QCOMPARE(price->background().color(), COLOR_GREEN);
        QCOMPARE(t.right.item(1, RankingTable::COLUMN_NAME)->background().style(), Qt::NoBrush);
        t.refresh();
        QCOMPARE(t.right.item(1, RankingTable::COLUMN_PRICE)->background().style(), Qt::NoBrush);
    }

    void a_new_pin_shows_through_the_hold()
    {
        Tables t;
        t.announce({ scored_token(4, 1001) });
        t.hold_both(true);
        t.store.set_search_result_token(t.store.all_tokens_pool().at(numbered_address(1)));
        t.refresh();
        QCOMPARE(t.right_names(), names({ 1, 4, 3, 2 }));
        QCOMPARE(t.right.item(0, RankingTable::COLUMN_SYMBOL)->background().color(),
            COLOR_SEARCH_HIGHLIGHT);
        // Then the pinned rows are held in turn, the newcomer below them.
        t.announce({ scored_token(5, 1001) });
        t.refresh();
        QCOMPARE(t.right_names(), names({ 1, 4, 3, 2, 5 }));
        QCOMPARE(t.right.item(0, RankingTable::COLUMN_SYMBOL)->background().color(),
            COLOR_SEARCH_HIGHLIGHT);
        t.store.set_search_result_token(nullptr);
        t.refresh();
        QCOMPARE(t.right_names(), names({ 4, 5, 3, 2, 1 }));
    }

    void a_pass_let_through_reads_the_rows_anew_then_holds_them()
    {
        Tables t;
        t.hold_both(true);
        t.announce({ scored_token(4, 1001) });
        t.right.hover_hold().let_through_once();
        t.refresh();
        const QStringList through = names({ 4, 3, 2, 1 });
        QCOMPARE(t.right_names(), through);
        QCOMPARE(t.left_names(), BEFORE + names({ 4 }));  // still held, a row filled below
        t.announce({ scored_token(5, 1001) });
        t.refresh();
        QCOMPARE(t.right_names(), through + names({ 5 }));
    }

    // A hold that starts on an empty or part-filled table fills its empty
    // rows below the held ones and keeps those; a full table stays as held.
    void a_hold_fills_the_rows_it_does_not_have_data()
    {
        QTest::addColumn<int>("held_rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("ten rows") << 10;
        QTest::newRow("full ranking") << 50;
    }

    void a_hold_fills_the_rows_it_does_not_have()
    {
        QFETCH(int, held_rows);
        ManualClock clock { START };
        TokenStore store;
        NewTokenTable left;
        RankingTable right { clock };
        auto announce_range = [&](int first, int last, int holders) {
            json tokens = json::array();
            for (int n = first; n <= last; ++n)
                tokens.push_back(scored_token(n, holders));
            store.handle_new_tokens(tokens, clock.now());
        };
        auto refresh = [&] {
            left.refresh_left_table(store.new_tokens_list());
            right.refresh_right_table(store);
        };
        if (held_rows > 0)
            announce_range(1, held_rows, 11);
        refresh();
        const QStringList held_left = Tables::column(left, NewTokenTable::COLUMN_NAME);
        const QStringList held_right = Tables::column(right, RankingTable::COLUMN_NAME);
        for (QTableWidget* table :
            { static_cast<QTableWidget*>(&left), static_cast<QTableWidget*>(&right) }) {
            HoverHold& hold = table == &left ? left.hover_hold() : right.hover_hold();
            hold.set_enabled(true);
            point_at(*table, true);
            QVERIFY(hold.held());
        }

        // Fifty newcomers that outrank every held row.
        announce_range(101, 150, 1001);
        refresh();
        const QStringList now_left = Tables::column(left, NewTokenTable::COLUMN_NAME);
        const QStringList now_right = Tables::column(right, RankingTable::COLUMN_NAME);
        QCOMPARE(now_left.size(), held_rows + 50);
        QCOMPARE(now_right.size(), 50);
        QCOMPARE(now_left.mid(0, held_rows), held_left);
        QCOMPARE(now_right.mid(0, held_rows), held_right);
        // The filled rows are the lists' next tokens in their order.
        if (held_rows < 50) {
            QCOMPARE(now_left.at(held_rows), QStringLiteral("T150"));
            QCOMPARE(now_right.at(held_rows), QStringLiteral("T101"));
        }
        QCOMPARE(QSet<QString>(now_right.begin(), now_right.end()).size(), now_right.size());
        // A filled row enters the ranking as any new row does: it flashes.
        if (held_rows < 50)
            QCOMPARE(right.item(held_rows, RankingTable::COLUMN_NAME)->background().color(),
                COLOR_FLASH_GREEN);
        // Then the table is full and held as it is.
        announce_range(151, 160, 1001);
        refresh();
        QCOMPARE(Tables::column(right, RankingTable::COLUMN_NAME), now_right);
    }
};

QTEST_MAIN(HoverHoldTest)
#include "tst_hover_hold.moc"
