#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/column_choice.h"
#include "views/ranking_table.h"
#include "views/recording_status_sink.h"
#include "views/table_clicks.h"
#include "views/url_catcher.h"

using namespace monitor;
using nlohmann::json;

Q_DECLARE_METATYPE(json)

namespace {

// QCOMPARE compares doubles with a relative tolerance, which at this size is under two
// thousandths, so flash times that differ by whole seconds are still told apart.
constexpr double START = 1'700'000'000.0;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

QString qaddress(int n)
{
    return QString::fromStdString(address(n));
}

// An exclusive token that passes every gate of the score. With no other
// fields it scores 35; `holders` moves the community points (51 -> 45,
// 201 -> 55, 1001 -> 65).
json token(int n, int holders = 11)
{
    return test::passing_token(address(n),
        { { "name", std::string("T").append(std::to_string(n)) }, { "holders", holders },
            { "liquidity", 3000 } });
}

// Takes the fields by value and adds the address, which ties the update to its record. An empty
// object gives an update that changes no other field.
json update(int n, json fields)
{
    fields["contractAddress"] = address(n);
    return fields;
}

// Runs a conversion that should fail and returns its error text, so expected messages need not be
// spelled out in the tests. If nothing is thrown, the marker text comes back and the comparison
// with the table's message fails.
template <typename Convert>
QString conversion_message(Convert convert, const json& value)
{
    try {
        convert(value);
    } catch (const ConversionError& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(converted)");
}

// A ranking table over a store, with a clock that only moves when told to.
struct Ranking {
    ManualClock clock { START };
    test::RecordingStatusSink status;
    TokenStore store;
    RankingTable table { clock };

    Ranking() { status.listen(table); }

    // Feeds new tokens to the store and expects no failure. QVERIFY2 returns only from this
    // helper, so after a failure the calling test runs on but is marked as failed.
    void announce(const json& batch)
    {
        const auto failures = store.handle_new_tokens(batch, clock.now());
        // The conditional keeps front() from being called on an empty list.
        QVERIFY2(failures.empty(), failures.empty() ? "" : failures.front().c_str());
    }
    // Updates are merged even when the score then fails, which is how odd
    // values reach the table; the failures do not matter here.
    void receive(const json& batch) { store.handle_update_tokens(batch, clock.now()); }
    // An empty result means every drawn value could be read; otherwise it holds the message of the
    // first one that could not.
    CellReadError refresh() { return table.refresh_right_table(store); }
    // Pins the record that the pool holds now. The pin stays on that record even when the address
    // later leaves the pool or gets a new one, so call this while the address is present.
    void pin(int n) { store.set_search_result_token(store.all_tokens_pool().at(address(n))); }
    // Gives access to the stored record itself, so tests see the annotations that a refresh has
    // just written.
    monitor::CompactRecord& pool(int n) { return *store.all_tokens_pool().at(address(n)); }

    // Needs an item in that cell. The address column is read through address_cell instead, because
    // its content is a widget.
    QString text(int row, int column) const { return table.item(row, column)->text(); }
    QStringList names() const
    {
        QStringList names;
        for (int row = 0; row < table.rowCount(); ++row)
            names.append(text(row, RankingTable::COLUMN_NAME));
        return names;
    }
    // The cast gives null when the cell holds no AddressCell; callers use the result directly, so
    // the row must have been drawn.
    AddressCell* address_cell(int row) const
    {
        return dynamic_cast<AddressCell*>(table.cellWidget(row, RankingTable::COLUMN_ADDRESS));
    }
    QString address_style(int row) const { return address_cell(row)->styleSheet(); }
};

// Builds the names that token() gives these numbers, for comparison with Ranking::names().
QStringList names_of(const std::vector<int>& numbers)
{
    QStringList names;
    for (const int n : numbers)
        names.append(QStringLiteral("T%1").arg(n));
    return names;
}

// The brush style is checked along with the colour because a brush that paints nothing still
// reports a colour.
bool has_background(const QTableWidgetItem* item, const QColor& color)
{
    return item->background().style() == Qt::SolidPattern && item->background().color() == color;
}

// Tells a cell with no background from one painted in some colour, including white.
bool is_plain(const QTableWidgetItem* item)
{
    return item->background().style() == Qt::NoBrush;
}

// The address widget gets its row colour as a style sheet, so the tests compare the whole text; an
// empty style sheet stands for no colour.
const QString FLASH_STYLE = QStringLiteral("QWidget { background-color: #16c764; }");
const QString SEARCH_STYLE = QStringLiteral("QWidget { background-color: #ffffe0; }");

}  // namespace

class TestRankingTable : public QObject {
    Q_OBJECT

private slots:
    void set_up_data();
    void set_up();
    void no_candidates_no_rows();
    void cell_texts_data();
    void cell_texts();
    void name_is_a_link();
    void stable_order_by_score();
    void ties_straddling_the_cut();
    void pinned_row_data();
    void pinned_row();
    void pinned_token_never_scored_shows_zero();
    void pinned_token_after_cleanup_is_drawn_without_annotations();
    void pool_record_carries_the_annotations_of_a_pinned_old_record();
    void first_drawing_flashes_for_three_seconds();
    void relisted_token_flashes_again();
    void price_move_shown_once_data();
    void price_move_shown_once();
    void new_buys_shown_once();
    void highlights_keep_their_colour_on_a_flashing_row();
    void pinned_row_takes_the_search_colour_over_highlights();
    void highlight_waits_for_a_token_off_the_table();
    void unreadable_value_blanks_only_its_cell_data();
    void unreadable_value_blanks_only_its_cell();
    void first_unreadable_value_is_reported();
    void unreadable_annotations_count_as_absent();
    void address_cell_kept_and_retargeted();
    void address_style_reset_each_pass();
    void click_opens_only_names_data();
    void click_opens_only_names();
    void click_resolves_against_rows_as_drawn();
    void quiet_refresh_touches_nothing();
    void price_move_touches_only_its_cell();
    void moved_rows_keep_their_items_and_show_their_new_token();
    void price_column_fits_its_contents_data();
    void price_column_fits_its_contents();
    void price_column_fitted_once_per_refresh();
    void marks_column_is_absent_until_shown();
    void marks_column_shows_the_marks_and_leaves_again();
    void column_choice_offers_the_marks_unticked();
    void ticking_the_marks_shows_them_and_unticking_gives_back_the_layout();
    void kept_choice_restores_the_marks_column_data();
    void kept_choice_restores_the_marks_column();
    void marks_column_left_last_stays();
};

void TestRankingTable::set_up_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");  // -1: not fixed, the header decides

    const auto fixed = static_cast<int>(QHeaderView::Fixed);
    // The columns are given as plain numbers, so moving a column in the table makes these rows
    // fail even if its constant moves along.
    QTest::newRow("name") << 0 << QStringLiteral("名称") << int(QHeaderView::Stretch) << -1;
    QTest::newRow("symbol") << 1 << QStringLiteral("符号") << fixed << 80;
    QTest::newRow("address") << 2 << QStringLiteral("合约地址") << fixed << 180;
    QTest::newRow("score") << 3 << QStringLiteral("潜力分") << fixed << 60;
    QTest::newRow("top10") << 4 << QStringLiteral("Top10持仓") << fixed << 90;
    // Like the stretched name column, the price column has no fixed width to compare.
    QTest::newRow("price") << 5 << QStringLiteral("价格") << int(QHeaderView::ResizeToContents)
                           << -1;
    QTest::newRow("holders") << 6 << QStringLiteral("持有人") << fixed << 55;
    QTest::newRow("count") << 7 << QStringLiteral("总交易") << fixed << 55;
    QTest::newRow("buys") << 8 << QStringLiteral("总买入") << fixed << 55;
    QTest::newRow("sells") << 9 << QStringLiteral("总卖出") << fixed << 55;
    QTest::newRow("market cap") << 10 << QStringLiteral("市值") << fixed << 80;
    QTest::newRow("liquidity") << 11 << QStringLiteral("流动性") << fixed << 80;
    QTest::newRow("progress") << 12 << QStringLiteral("进度") << fixed << 70;
    QTest::newRow("socials") << 13 << QStringLiteral("社媒") << fixed << 50;
}

void TestRankingTable::set_up()
{
    QFETCH(int, column);
    QFETCH(QString, label);
    QFETCH(int, mode);
    QFETCH(int, width);

    Ranking ranking;
    // These checks do not depend on the data row; they simply run again for each column.
    QCOMPARE(ranking.table.columnCount(), 14);
    QCOMPARE(ranking.table.rowCount(), 0);
    QCOMPARE(ranking.table.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(ranking.table.horizontalHeaderItem(column)->text(), label);
    QCOMPARE(int(ranking.table.horizontalHeader()->sectionResizeMode(column)), mode);
    // A width of -1 skips the check, since stretched and content-sized columns have no constant
    // width.
    if (width >= 0)
        QCOMPARE(ranking.table.columnWidth(column), width);
}

void TestRankingTable::no_candidates_no_rows()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 5) }));  // too few holders: scores 0
    // An empty ranking is not an error: the refresh completes and leaves both the rows and the set
    // of listed addresses empty.
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(ranking.table.rowCount(), 0);
    QVERIFY(ranking.table.displayed_top_tokens().empty());
    QVERIFY(ranking.table.seen_on_right_table().empty());
}

// The fields go in as an update of a bare token (address, gates of the score,
// no name or symbol), the way the stream changes a ranked token.
void TestRankingTable::cell_texts_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("alignment");  // 0: none set

    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int right = int(RIGHT);
    const int centre = int(Qt::AlignCenter);
    // Decodes the expected text as UTF-8, which the emoji of the socials column need, and casts
    // the literals to the column types that cell_texts fetches.
    auto row = [](const char* name, const char* fields, int column, const char* expected,
                   int alignment) {
        QTest::newRow(name) << QByteArray(fields) << column << QString::fromUtf8(expected)
                            << alignment;
    };
    row("name", R"({"name": "Pepe"})", 0, "Pepe", 0);
    row("name absent", "{}", 0, "", 0);
    row("name null", R"({"name": null})", 0, "", 0);
    // A name that is not text is shown in its text form, while null and a missing name both give
    // an empty cell.
    row("name number", R"({"name": 42})", 0, "42", 0);
    row("symbol", R"({"symbol": "PEPE"})", 1, "PEPE", left);
    row("symbol absent", "{}", 1, "", left);
    row("score", "{}", 3, "35", right);
    // The update is scored before the table is drawn: 1001 holders raise the 35 of the bare token
    // to 65.
    row("score higher", R"({"holders": 1001})", 3, "65", right);
    row("top10", R"({"holdersTop10Percent": 0.1234})", 4, "12.34%", right);
    row("top10 as text", R"({"holdersTop10Percent": "0.5"})", 4, "50.00%", right);
    row("top10 absent", "{}", 4, "0.00%", right);
    row("price", R"({"price": 0.000012345678})", 5, "0.00001235", right);
    row("price absent", "{}", 5, "0.00000000", right);
    row("holders", "{}", 6, "11", right);
    row("holders as text", R"({"holders": "250"})", 6, "250", right);
    // The counts are shown as they came, without rounding or units: 1e3 parses as a real and keeps
    // its decimal, giving 1000.0.
    row("holders real", R"({"holders": 1e3})", 6, "1000.0", right);
    row("count", R"({"count": 1234})", 7, "1234", right);
    row("count absent", "{}", 7, "0", right);
    row("buys as text", R"({"countBuy": "77"})", 8, "77", right);
    row("sells absent shows 0", "{}", 9, "0", right);
    row("sells real", R"({"countSell": 3.5})", 9, "3.5", right);
    // This column goes through the unit form: 1234567 is 1.234567 million, cut to 1.23M by
    // rounding.
    row("market cap", R"({"marketCap": 1234567})", 10, "1.23M", right);
    row("market cap absent", "{}", 10, "0", right);
    row("liquidity", "{}", 11, "3.00K", right);
    row("liquidity as text", R"({"liquidity": "50000"})", 11, "50.00K", right);
    row("progress", "{}", 12, "50.00%", right);
    row("progress rounded", R"({"progress": 0.123456})", 12, "12.35%", right);
    row("socials absent", "{}", 13, "❌", centre);
    row("socials empty", R"({"socials": {}})", 13, "❌", centre);
    row("socials null", R"({"socials": null})", 13, "❌", centre);
    // An empty link counts as missing. One link with some text in it is enough for the check mark,
    // whether website or twitter.
    row("website empty", R"({"socials": {"website": ""}})", 13, "❌", centre);
    row("twitter", R"({"socials": {"twitter": "x"}})", 13, "✅", centre);
    row("website", R"({"socials": {"website": "https://a"}})", 13, "✅", centre);
}

void TestRankingTable::cell_texts()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QFETCH(int, alignment);

    Ranking ranking;
    json bare = token(1);
    // Without this the absent-name row would find T1, because an update leaves the fields it does
    // not mention as they are.
    bare.erase("name");
    ranking.announce(json::array({ bare }));
    ranking.receive(json::array({ update(1, json::parse(fields.toStdString())) }));
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(ranking.table.rowCount(), 1);
    const QTableWidgetItem* item = ranking.table.item(0, column);
    QCOMPARE(item->text(), expected);
    // The raw role data tells an alignment that was never set from one set explicitly.
    if (alignment == 0)
        QVERIFY(!item->data(Qt::TextAlignmentRole).isValid());
    else
        QCOMPARE(item->textAlignment(), alignment);
}

void TestRankingTable::name_is_a_link()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1) }));
    ranking.refresh();
    const QTableWidgetItem* name = ranking.table.item(0, RankingTable::COLUMN_NAME);
    // The link look is made of the text colour and the underline on the item itself.
    QCOMPARE(name->foreground().color(), COLOR_BLUE_LINK);
    QVERIFY(name->font().underline());
    // The label shortens the address to its first six and last six characters.
    QCOMPARE(ranking.address_cell(0)->address_label()->text(),
        qaddress(1).left(6) + QStringLiteral("...") + qaddress(1).right(6));
}

void TestRankingTable::stable_order_by_score()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1), token(2, 51), token(3), token(4, 51) }));
    ranking.refresh();
    // Scores are 35, 45, 35 and 45, so tokens 2 and 4 come first, and within each score the order
    // of arrival is kept.
    QCOMPARE(ranking.names(), names_of({ 2, 4, 1, 3 }));

    // A re-scored candidate keeps its place in the map, so it moves by score
    // only; the equal scores 45 keep their map order.
    ranking.receive(json::array({ update(3, { { "holders", 51 } }) }));
    ranking.refresh();
    QCOMPARE(ranking.names(), names_of({ 2, 3, 4, 1 }));
    QCOMPARE(ranking.table.displayed_top_tokens().size(), std::size_t(4));
    // The displayed list follows the row order and holds the pool's own records, so row 1 must be
    // the very record of token 3.
    QCOMPARE(
        ranking.table.displayed_top_tokens()[1], ranking.store.all_tokens_pool().at(address(3)));
}

void TestRankingTable::ties_straddling_the_cut()
{
    Ranking ranking;
    json batch = json::array();
    std::vector<int> high;
    std::vector<int> low;
    for (int n = 1; n <= 60; ++n) {
        (n % 2 == 0 ? high : low).push_back(n);
        // Even numbers score 45 and odd ones 35, so the two groups alternate in the map and the
        // sort has to separate them without reordering either.
        batch.push_back(token(n, n % 2 == 0 ? 51 : 11));
    }
    ranking.announce(batch);
    ranking.refresh();

    // All 30 tokens of 45, then the first 20 of the 35s in map order.
    std::vector<int> expected = high;
    expected.insert(expected.end(), low.begin(), low.begin() + 20);
    // Of 60 candidates 50 are drawn: 30 + 20, so the cut falls inside the group of equal scores.
    QCOMPARE(ranking.table.rowCount(), 50);
    QCOMPARE(ranking.names(), names_of(expected));
    std::unordered_set<std::string> shown;
    for (const int n : expected)
        shown.insert(address(n));
    // Only drawn addresses count as listed; the ten tokens below the cut must not be in the set.
    QCOMPARE(ranking.table.seen_on_right_table(), shown);
}

void TestRankingTable::pinned_row_data()
{
    QTest::addColumn<int>("candidates");
    QTest::addColumn<int>("pinned");
    QTest::addColumn<int>("rows");

    // A pinned token from inside the top 50 moves to the front, leaving 50 rows. One from outside,
    // or one that is no candidate, adds a row: 50 + 1 and 3 + 1.
    QTest::newRow("inside the top 50") << 60 << 7 << 50;
    QTest::newRow("outside the top 50") << 60 << 55 << 51;
    QTest::newRow("few candidates") << 3 << 2 << 3;
    QTest::newRow("not a candidate") << 3 << 100 << 4;
}

void TestRankingTable::pinned_row()
{
    QFETCH(int, candidates);
    QFETCH(int, pinned);
    QFETCH(int, rows);

    Ranking ranking;
    json batch = json::array();
    // The first 50 tokens score 45 and the rest 35, so token 55 is sure to fall outside the top
    // 50.
    for (int n = 1; n <= candidates; ++n)
        batch.push_back(token(n, n <= 50 ? 51 : 11));
    batch.push_back(token(100, 5));  // in the pool, scores 0
    ranking.announce(batch);
    // Draws the table once without the pin, so the second refresh has to rearrange existing rows.
    ranking.refresh();
    ranking.pin(pinned);
    ranking.refresh();

    QCOMPARE(ranking.table.rowCount(), rows);
    QCOMPARE(ranking.table.displayed_top_tokens().front(),
        ranking.store.all_tokens_pool().at(address(pinned)));
    std::vector<int> expected { pinned };
    // The pinned token is skipped here because it already leads the list. For candidates 3 and pin
    // 2 the expected order is 2, 1, 3.
    for (int n = 1; n <= std::min(candidates, 50); ++n) {
        if (n != pinned)
            expected.push_back(n);
    }
    QCOMPARE(ranking.names(), names_of(expected));
    for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column) {
        // The address column shows the colour on its widget, the other columns on their items.
        if (column == RankingTable::COLUMN_ADDRESS)
            QCOMPARE(ranking.address_style(0), SEARCH_STYLE);
        else
            QVERIFY(has_background(ranking.table.item(0, column), COLOR_SEARCH_HIGHLIGHT));
    }
    // The search colour must stop at the pinned row.
    QVERIFY(!has_background(ranking.table.item(1, 0), COLOR_SEARCH_HIGHLIGHT));
}

void TestRankingTable::pinned_token_never_scored_shows_zero()
{
    Ranking ranking;
    json plain = token(1);
    // Without the exclusive mark the token is no candidate, so the pin alone brings it onto the
    // table.
    plain["exclusive"] = 0;
    ranking.announce(json::array({ plain }));
    ranking.pin(1);
    ranking.refresh();
    QCOMPARE(ranking.table.rowCount(), 1);
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_SCORE), QStringLiteral("0"));
}

void TestRankingTable::pinned_token_after_cleanup_is_drawn_without_annotations()
{
    Ranking ranking;
    json finished = token(1);
    finished["progress"] = 1;  // finished: no score, and the cleanup may take it
    finished["price"] = 0.001;
    ranking.announce(json::array({ finished }));
    // Leaves both a price move and new buys waiting on the record, so any attempt to draw or
    // consume them would be seen below.
    ranking.receive(json::array({ update(1, { { "price", 0.002 }, { "countBuy", 5 } }) }));
    ranking.pin(1);
    // Keeps a handle on the record, which the test still needs once the cleanup has removed it
    // from the pool.
    const TokenRecord pinned = ranking.store.search_result_token();
    ranking.clock.advance(1801);
    QCOMPARE(ranking.store.cleanup_token_pool(ranking.clock.now()), std::size_t(1));
    // A snapshot of all fields, taken before the refresh, so that a write of any kind shows up as
    // a difference.
    const json before = pinned->to_json();
    QCOMPARE(before.value("price_change_state", ""), std::string("up"));

    ranking.refresh();
    QCOMPARE(ranking.table.rowCount(), 1);
    QCOMPARE(ranking.names(), names_of({ 1 }));
    QCOMPARE(pinned->to_json(), before);  // nothing written: no flash, nothing consumed
    QVERIFY(
        has_background(ranking.table.item(0, RankingTable::COLUMN_PRICE), COLOR_SEARCH_HIGHLIGHT));
    // A highlight would set the text colour, so an unset brush shows that the waiting price move
    // and buys were not drawn.
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_PRICE)->foreground().style(), Qt::NoBrush);
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_COUNT)->foreground().style(), Qt::NoBrush);
    QCOMPARE(ranking.address_style(0), SEARCH_STYLE);
}

// After the cleanup an update brings the address back as a new pool record;
// the pin stays on the old one, whose row now takes the new record's
// annotations and writes the flash there.
void TestRankingTable::pool_record_carries_the_annotations_of_a_pinned_old_record()
{
    Ranking ranking;
    json finished = token(1);
    finished["progress"] = 1;
    ranking.announce(json::array({ finished }));
    ranking.pin(1);
    const TokenRecord pinned = ranking.store.search_result_token();
    ranking.clock.advance(1801);
    ranking.store.cleanup_token_pool(ranking.clock.now());
    // The first update creates the new record with its price, and the second lowers that price, so
    // the new record carries a move to show.
    ranking.receive(json::array({ update(1, { { "price", 0.001 } }) }));
    ranking.receive(json::array({ update(1, { { "price", 0.0005 } }) }));
    const TokenRecord fresh = ranking.store.all_tokens_pool().at(address(1));
    // Same address but another record; the checks below depend on telling the two apart.
    QVERIFY(fresh != pinned);

    ranking.refresh();
    // The row still belongs to the pinned old record, while the annotations are read from and
    // written to the new one.
    QCOMPARE(ranking.table.displayed_top_tokens().front(), pinned);
    QVERIFY(!pinned->contains("flash_until"));
    QCOMPARE(fresh->at("flash_until").get<double>(), ranking.clock.now() + 3);
    QCOMPARE(fresh->at("price_change_state").get<std::string>(), std::string("unchanged"));
    // White text shows that the price highlight was applied; the background cannot show it, as the
    // search colour covers a pinned row.
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_PRICE)->foreground().color(), COLOR_WHITE);
}

void TestRankingTable::first_drawing_flashes_for_three_seconds()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1), token(2) }));
    // Neither token was listed before, so both rows start their flash in this pass.
    ranking.refresh();
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column) {
            if (column == RankingTable::COLUMN_ADDRESS)
                QCOMPARE(ranking.address_style(row), FLASH_STYLE);
            else
                QVERIFY(has_background(ranking.table.item(row, column), COLOR_FLASH_GREEN));
        }
    }
    QCOMPARE(ranking.pool(1).at("flash_until").get<double>(), START + 3);

    // Just inside the three seconds: the flash is still shown, and drawing again must not extend
    // it.
    ranking.clock.advance(2.9);
    ranking.refresh();
    QVERIFY(has_background(ranking.table.item(1, 0), COLOR_FLASH_GREEN));
    QCOMPARE(ranking.address_style(1), FLASH_STYLE);
    QCOMPARE(ranking.pool(1).at("flash_until").get<double>(), START + 3);  // not restarted

    // The end is exclusive: when the clock equals flash_until, the row is already plain.
    ranking.clock.set(START + 3);
    ranking.refresh();
    for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column) {
        if (column == RankingTable::COLUMN_ADDRESS)
            QCOMPARE(ranking.address_style(1), QString());
        else
            QVERIFY(is_plain(ranking.table.item(1, column)));
    }
}

void TestRankingTable::relisted_token_flashes_again()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1), token(2) }));
    ranking.refresh();
    // Moves past the first flash, so any colour seen later must come from a new one.
    ranking.clock.advance(10);
    ranking.receive(json::array({ update(1, { { "holders", 5 } }) }));  // score 0: leaves
    ranking.refresh();
    QCOMPARE(ranking.names(), names_of({ 2 }));
    QVERIFY(is_plain(ranking.table.item(0, 0)));

    ranking.clock.advance(10);
    ranking.receive(json::array({ update(1, { { "holders", 51 } }) }));
    ranking.refresh();
    QCOMPARE(ranking.names(), names_of({ 1, 2 }));
    // Leaving the table made token 1 count as new again, so its flash runs from the current time,
    // not from the first listing.
    QCOMPARE(ranking.pool(1).at("flash_until").get<double>(), ranking.clock.now() + 3);
    QVERIFY(has_background(ranking.table.item(0, 0), COLOR_FLASH_GREEN));
    QCOMPARE(ranking.address_style(0), FLASH_STYLE);
    // Token 2 stayed listed all along; moving down a row does not make it flash.
    QVERIFY(is_plain(ranking.table.item(1, 0)));
    QCOMPARE(ranking.address_style(1), QString());
}

void TestRankingTable::price_move_shown_once_data()
{
    QTest::addColumn<double>("new_price");
    QTest::addColumn<QColor>("colour");

    // Both rows start from a price of 0.001, set in the test below.
    QTest::newRow("up") << 0.002 << COLOR_GREEN;
    QTest::newRow("down") << 0.0005 << COLOR_RED;
}

void TestRankingTable::price_move_shown_once()
{
    QFETCH(double, new_price);
    QFETCH(QColor, colour);

    Ranking ranking;
    json priced = token(1);
    priced["price"] = 0.001;
    ranking.announce(json::array({ priced }));
    // Uses up the first drawing. After the five seconds below the flash is over, so a colour on
    // the price cell can only be the highlight.
    ranking.refresh();
    ranking.clock.advance(5);
    ranking.receive(json::array({ update(1, { { "price", new_price } }) }));

    ranking.refresh();
    const QTableWidgetItem* price = ranking.table.item(0, RankingTable::COLUMN_PRICE);
    QVERIFY(has_background(price, colour));
    QCOMPARE(price->foreground().color(), COLOR_WHITE);
    // The highlight covers the price cell alone, not the row.
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_SCORE)));
    // Drawing the move resets the state in the pool record, which is why the next refresh shows a
    // plain cell.
    QCOMPARE(ranking.pool(1).at("price_change_state").get<std::string>(), std::string("unchanged"));

    ranking.refresh();
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_PRICE)));
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_PRICE)->foreground().style(), Qt::NoBrush);
}

void TestRankingTable::new_buys_shown_once()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1) }));
    ranking.refresh();
    ranking.clock.advance(5);
    ranking.receive(json::array({ update(1, { { "countBuy", 10 }, { "count", 12 } }) }));
    // The bare token has no buy count, so going to 10 counts as ten new buys.
    QCOMPARE(ranking.pool(1).at("buy_change").get<int>(), 10);

    ranking.refresh();
    const QTableWidgetItem* count = ranking.table.item(0, RankingTable::COLUMN_COUNT);
    QCOMPARE(count->text(), QStringLiteral("12"));
    // New buys are shown on the total count column; the buy column itself stays plain.
    QVERIFY(has_background(count, COLOR_GREEN));
    QCOMPARE(count->foreground().color(), COLOR_WHITE);
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_COUNT_BUY)));
    QCOMPARE(ranking.pool(1).at("buy_change").get<int>(), 0);

    ranking.refresh();
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_COUNT)));
}

void TestRankingTable::highlights_keep_their_colour_on_a_flashing_row()
{
    Ranking ranking;
    json priced = token(1);
    priced["price"] = 0.001;
    ranking.announce(json::array({ priced }));
    // The changes arrive before the first drawing, so flash and highlights fall into the same pass
    // and the cell highlights have to win.
    ranking.receive(json::array({ update(1, { { "price", 0.002 }, { "countBuy", 3 } }) }));
    ranking.refresh();  // first drawing: the row flashes
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_SCORE), COLOR_FLASH_GREEN));
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_PRICE), COLOR_GREEN));
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_COUNT), COLOR_GREEN));

    ranking.refresh();  // still flashing, highlights consumed: flash colour everywhere
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_PRICE), COLOR_FLASH_GREEN));
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_COUNT), COLOR_FLASH_GREEN));
}

void TestRankingTable::pinned_row_takes_the_search_colour_over_highlights()
{
    Ranking ranking;
    json priced = token(1);
    priced["price"] = 0.001;
    ranking.announce(json::array({ priced }));
    ranking.receive(json::array({ update(1, { { "price", 0.002 }, { "countBuy", 3 } }) }));
    ranking.pin(1);
    // First drawing of a pinned token with waiting changes, so flash, highlights and search colour
    // all compete for the same cells.
    ranking.refresh();
    for (const int column : { RankingTable::COLUMN_PRICE, RankingTable::COLUMN_COUNT }) {
        const QTableWidgetItem* item = ranking.table.item(0, column);
        QVERIFY(has_background(item, COLOR_SEARCH_HIGHLIGHT));
        // Only the background gives way to the search colour; the white text of the highlight
        // remains.
        QCOMPARE(item->foreground().color(), COLOR_WHITE);
    }
    QCOMPARE(ranking.address_style(0), SEARCH_STYLE);  // search colour wins over the flash
    // The highlights count as shown even though their colour was covered, so they do not come back
    // once the pin is gone.
    QCOMPARE(ranking.pool(1).at("price_change_state").get<std::string>(), std::string("unchanged"));
    QCOMPARE(ranking.pool(1).at("buy_change").get<int>(), 0);
}

void TestRankingTable::highlight_waits_for_a_token_off_the_table()
{
    Ranking ranking;
    json batch = json::array();
    // Fifty tokens at 45 fill the table, which keeps the outsider with its 35 off it.
    for (int n = 1; n <= 50; ++n)
        batch.push_back(token(n, 51));
    json outsider = token(99);
    outsider["price"] = 0.001;
    batch.push_back(outsider);
    ranking.announce(batch);
    ranking.refresh();
    ranking.receive(json::array({ update(99, { { "price", 0.002 }, { "countBuy", 4 } }) }));
    ranking.clock.advance(60);
    ranking.refresh();
    QVERIFY(!ranking.names().contains(QStringLiteral("T99")));
    // A refresh consumes annotations only for rows it draws, so the move and the buys are still
    // waiting after a minute.
    QCOMPARE(ranking.pool(99).at("price_change_state").get<std::string>(), std::string("up"));
    QCOMPARE(ranking.pool(99).at("buy_change").get<int>(), 4);

    ranking.clock.advance(600);
    // 1001 holders lift the token to 65, above the 45s, and into the first row.
    ranking.receive(json::array({ update(99, { { "holders", 1001 } }) }));
    ranking.refresh();
    QCOMPARE(ranking.names().front(), QStringLiteral("T99"));
    // This is also the token's first drawing, so the row flashes, but the price and count cells
    // keep their highlight colour.
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_PRICE), COLOR_GREEN));
    QVERIFY(has_background(ranking.table.item(0, RankingTable::COLUMN_COUNT), COLOR_GREEN));
    QCOMPARE(
        ranking.pool(99).at("price_change_state").get<std::string>(), std::string("unchanged"));
    QCOMPARE(ranking.pool(99).at("buy_change").get<int>(), 0);
}

// Each odd value reaches the record through an update whose merge stays even
// when the score then fails, as the store does it.
void TestRankingTable::unreadable_value_blanks_only_its_cell_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");

    // These are wrapped in lambdas to drop the results; only the error text matters. The score
    // goes through ordering_value, the other numbers through coerce_float.
    const auto as_float = [](const json& value) { coerce_float(value); };
    const auto ordering = [](const json& value) { ordering_value(value); };
    QTest::newRow("top10 null") << QByteArray(R"({"holdersTop10Percent": null})") << 4
                                << conversion_message(as_float, nullptr);
    QTest::newRow("price text") << QByteArray(R"({"price": "abc"})") << 5
                                << conversion_message(as_float, "abc");
    QTest::newRow("progress text")
        << QByteArray(R"({"progress": "half"})") << 12 << conversion_message(as_float, "half");
    // The unreadable progress makes the re-score fail; otherwise a fresh score would overwrite the
    // text before the table reads it.
    QTest::newRow("score text") << QByteArray(R"({"score": "high", "progress": "x"})") << 3
                                << conversion_message(ordering, "high");
    // An empty message makes the test check only that the error mentions socials.
    QTest::newRow("socials text") << QByteArray(R"({"socials": "abc"})") << 13 << QString();
}

void TestRankingTable::unreadable_value_blanks_only_its_cell()
{
    QFETCH(QByteArray, fields);
    QFETCH(int, column);
    QFETCH(QString, message);

    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    ranking.receive(json::array({ update(1, json::parse(fields.toStdString())) }));
    // Guards the setup: if the failed re-score had dropped the token, there would be no row to
    // look at.
    QVERIFY(ranking.store.right_table_candidates().contains(address(1)));

    const CellReadError error = ranking.refresh();
    QVERIFY(error.has_value());
    if (message.isEmpty())
        QVERIFY(error->contains(QStringLiteral("socials")));
    else
        QCOMPARE(*error, message);
    QCOMPARE(ranking.table.rowCount(), 2);
    // The row is looked up by name because a score that cannot be read sorts as 0 and puts T1
    // below T2, while the other cases leave it on top.
    const int row = ranking.names().indexOf(QStringLiteral("T1"));
    QVERIFY(row >= 0);
    QCOMPARE(ranking.text(row, column), QString());
    // Cells on both sides of the bad one are still filled, so one unreadable value does not end
    // the drawing of its row.
    QCOMPARE(ranking.text(row, RankingTable::COLUMN_HOLDERS), QStringLiteral("51"));
    QCOMPARE(ranking.text(row, RankingTable::COLUMN_LIQUIDITY), QStringLiteral("3.00K"));
    QVERIFY(!ranking.text(row, RankingTable::COLUMN_SOCIALS).isEmpty() || column == 13);
    // The blank cell still takes the row's flash colour.
    QVERIFY(has_background(ranking.table.item(row, column), COLOR_FLASH_GREEN));
    // With two rows, the other one is 1 - row: 0 gives 1 and 1 gives 0.
    const int other = 1 - row;
    QCOMPARE(ranking.text(other, RankingTable::COLUMN_TOP10), QStringLiteral("0.00%"));
    QCOMPARE(ranking.text(other, RankingTable::COLUMN_SOCIALS), QStringLiteral("❌"));
    QCOMPARE(ranking.table.seen_on_right_table().size(), std::size_t(2));  // completed

    // The bad value stays in the record, so the error is not consumed as a highlight is.
    QCOMPARE(ranking.refresh(), error);  // reported again at every refresh
}

void TestRankingTable::first_unreadable_value_is_reported()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    ranking.receive(json::array(
        { update(1, { { "holdersTop10Percent", nullptr } }), update(2, { { "price", "abc" } }) }));
    // The two bad values must give different messages, or the comparison below could not tell
    // which one was reported.
    const QString first = conversion_message([](const json& v) { coerce_float(v); }, nullptr);
    QVERIFY(first != conversion_message([](const json& v) { coerce_float(v); }, "abc"));

    // Token 1 scores 45 and is drawn in the first row, so its value is the one met first.
    QCOMPARE(ranking.refresh(), CellReadError(first));
    // Drawing goes on after the first error: the second bad value also blanks its own cell and
    // nothing else.
    QCOMPARE(ranking.text(1, RankingTable::COLUMN_PRICE), QString());
    QCOMPARE(ranking.text(1, RankingTable::COLUMN_TOP10), QStringLiteral("0.00%"));
}

void TestRankingTable::unreadable_annotations_count_as_absent()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2), token(3) }));
    // Lists all three tokens first, so a flash seen later could only come from the odd flash_until
    // value.
    ranking.refresh();
    ranking.clock.advance(10);
    // Score: counts as 0 in the sort, so token 1 falls below both 35s.
    // The failing re-score keeps it a candidate with the odd value.
    ranking.receive(json::array({ update(1, { { "score", "high" }, { "progress", "x" } }),
        update(2, { { "buy_change", "many" } }), update(3, { { "flash_until", "soon" } }) }));

    const CellReadError error = ranking.refresh();
    QCOMPARE(
        error, CellReadError(conversion_message([](const json& v) { ordering_value(v); }, "high")));
    // Token 1 led with 45; counted as 0 it falls behind tokens 2 and 3, whose equal scores keep
    // their map order.
    QCOMPARE(ranking.names(), names_of({ 2, 3, 1 }));
    QCOMPARE(ranking.text(2, RankingTable::COLUMN_SCORE), QString());
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_COUNT), QStringLiteral("0"));
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_COUNT)));
    // A highlight that could not be read is left in the record as it came, not reset to 0.
    QCOMPARE(ranking.pool(2).at("buy_change"), json("many"));  // not consumed
    QVERIFY(is_plain(ranking.table.item(1, RankingTable::COLUMN_NAME)));  // no flash
    QCOMPARE(ranking.address_style(1), QString());
}

void TestRankingTable::address_cell_kept_and_retargeted()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    ranking.refresh();
    // Keeps the widget pointers, so the checks after the swap can tell reuse from replacement.
    AddressCell* top = ranking.address_cell(0);
    AddressCell* second = ranking.address_cell(1);
    QCOMPARE(top->address(), qaddress(1));

    // 65 beats 45, so token 2 takes over the first row and the widget there has to change its
    // address.
    ranking.receive(json::array({ update(2, { { "holders", 1001 } }) }));
    ranking.refresh();
    QCOMPARE(ranking.address_cell(0), top);
    QCOMPARE(ranking.address_cell(1), second);
    QCOMPARE(top->address(), qaddress(2));
    QCOMPARE(top->address_label()->text(),
        qaddress(2).left(6) + QStringLiteral("...") + qaddress(2).right(6));

    // Empties the clipboard so that text left from before cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(top->copy_button(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), qaddress(2));
    // The message ends with the last four characters of the address, whereas the label in the cell
    // shows the last six.
    const test::StatusMessage expected { QStringLiteral("合约地址已复制: ") + qaddress(2).left(6)
            + QStringLiteral("...") + qaddress(2).right(4),
        2000 };
    QCOMPARE(ranking.status.messages, QList<test::StatusMessage> { expected });
}

void TestRankingTable::address_style_reset_each_pass()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    // Pins the lower-ranked token, so each row gets its address style for a different reason:
    // search colour above, flash below.
    ranking.pin(2);
    ranking.refresh();
    QCOMPARE(ranking.address_style(0), SEARCH_STYLE);
    QCOMPARE(ranking.address_style(1), FLASH_STYLE);

    ranking.clock.advance(5);
    // A null record removes the pin, and token 2 goes back below token 1.
    ranking.store.set_search_result_token(nullptr);
    ranking.refresh();
    QCOMPARE(ranking.names(), names_of({ 1, 2 }));
    // The widgets stay with their rows while the tokens swap, so a style that was not reset would
    // now colour the wrong token.
    QCOMPARE(ranking.address_style(0), QString());
    QCOMPARE(ranking.address_style(1), QString());
    QVERIFY(is_plain(ranking.table.item(1, 0)));
}

void TestRankingTable::click_opens_only_names_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("opens");
    // One row per column, and only the name column is expected to open a page.
    for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
        QTest::addRow("column %d", column) << column << (column == RankingTable::COLUMN_NAME);
}

void TestRankingTable::click_opens_only_names()
{
    QFETCH(int, column);
    QFETCH(bool, opens);

    test::UrlCatcher catcher;
    Ranking ranking;
    // The fixed columns alone take 910 pixels, so this width leaves room for the stretched name
    // and the price and keeps the clicked cells in view.
    ranking.table.resize(1800, 600);
    ranking.table.show();
    // The clicks are aimed at cell positions, so the window must be shown and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&ranking.table));
    ranking.announce(json::array({ token(1), token(2, 51) }));
    ranking.refresh();

    // Token 2 has the higher score and takes row 0, so the click on row 1 must lead to token 1.
    test::click_cell(ranking.table, 1, column);
    // A click in the empty area under the rows must open nothing, even in the name column.
    test::click_below_last_row(ranking.table, column);
    const QUrl page(
        QString::fromUtf8(build_settings::TOKEN_PAGE_URL_PREFIX) + qaddress(1), QUrl::StrictMode);
    // Comparing the whole list also catches a page opened twice or by the click below the rows.
    QCOMPARE(catcher.urls, opens ? QList<QUrl> { page } : QList<QUrl> {});
}

void TestRankingTable::click_resolves_against_rows_as_drawn()
{
    test::UrlCatcher catcher;
    Ranking ranking;
    ranking.table.resize(1800, 600);
    ranking.table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ranking.table));
    ranking.announce(json::array({ token(1) }));
    ranking.refresh();
    // The store already ranks token 2 first with 65, but without a refresh row 0 still shows token
    // 1, and the click must follow what is shown.
    ranking.announce(json::array({ token(2, 1001) }));  // ranks first, not drawn yet

    test::click_cell(ranking.table, 0, RankingTable::COLUMN_NAME);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.front().path(), QStringLiteral("/zh-CN/token/bsc/") + qaddress(1));
}

namespace {

// The cells whose data the table's model reported as changed.
using CellSet = QSet<QPair<int, int>>;

// Spreads each dataChanged signal, which carries the two corners of a block, into single cells.
// The set folds repeated signals for a cell into one.
CellSet changed_cells(const QSignalSpy& spy)
{
    CellSet cells;
    for (const QList<QVariant>& signal : spy) {
        const auto top_left = signal.at(0).value<QModelIndex>();
        const auto bottom_right = signal.at(1).value<QModelIndex>();
        for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
            for (int column = top_left.column(); column <= bottom_right.column(); ++column)
                cells.insert({ row, column });
        }
    }
    return cells;
}

// Lists the item pointers row by row. Two lists are equal only if each cell still has the same
// item object, whatever its text.
QList<QTableWidgetItem*> items_of(const QTableWidget& table)
{
    QList<QTableWidgetItem*> items;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column)
            items.append(table.item(row, column));
    }
    return items;
}

}  // namespace

void TestRankingTable::quiet_refresh_touches_nothing()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2), token(3, 201) }));
    ranking.refresh();
    ranking.clock.advance(5);
    // Must come before the spies are set up, because ending the flash changes the cells.
    ranking.refresh();  // the flash ends
    const QList<QTableWidgetItem*> items = items_of(ranking.table);
    const QString style = ranking.address_style(0);

    // The signal spies are created after the table has settled, so they record nothing but the
    // pass under test.
    QSignalSpy spy(ranking.table.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layout(ranking.table.model(), &QAbstractItemModel::layoutChanged);
    // Passing time alone, with no flash running, must not cause a change.
    ranking.clock.advance(1);
    QCOMPARE(ranking.refresh(), CellReadError());
    QVERIFY(changed_cells(spy).isEmpty());
    QCOMPARE(layout.count(), 0);
    // Equal pointers show that no item was replaced by a new one with the same content.
    QCOMPARE(items_of(ranking.table), items);
    QCOMPARE(ranking.address_style(0), style);
}

void TestRankingTable::price_move_touches_only_its_cell()
{
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    // Gives token 2 a price before the first drawing, so the later step from 0.5 to 0.75 is a move
    // upwards.
    ranking.receive(json::array({ update(2, { { "price", 0.5 } }) }));
    ranking.refresh();
    ranking.clock.advance(5);
    // The second pass clears the flash and the highlight of that first price, leaving plain cells
    // before the spy starts.
    ranking.refresh();

    QSignalSpy spy(ranking.table.model(), &QAbstractItemModel::dataChanged);
    ranking.receive(json::array({ update(2, { { "price", 0.75 } }) }));
    ranking.refresh();
    const QPair<int, int> price { 1, RankingTable::COLUMN_PRICE };
    // Text and background both change, perhaps in several signals, but they must all concern this
    // one cell.
    QCOMPARE(changed_cells(spy), CellSet { price });
    QCOMPARE(ranking.text(1, RankingTable::COLUMN_PRICE), QStringLiteral("0.75000000"));
    QVERIFY(has_background(ranking.table.item(1, RankingTable::COLUMN_PRICE), COLOR_GREEN));

    // Forgets the signals so far, so the next check covers only the removal of the highlight.
    spy.clear();
    ranking.refresh();  // the highlight lasts one drawing
    QCOMPARE(changed_cells(spy), CellSet { price });
    QVERIFY(is_plain(ranking.table.item(1, RankingTable::COLUMN_PRICE)));
    QCOMPARE(ranking.table.item(1, RankingTable::COLUMN_PRICE)->foreground().style(), Qt::NoBrush);
}

void TestRankingTable::moved_rows_keep_their_items_and_show_their_new_token()
{
    test::UrlCatcher catcher;
    Ranking ranking;
    ranking.announce(json::array({ token(1, 51), token(2) }));
    ranking.refresh();
    ranking.clock.advance(5);
    ranking.refresh();
    const QList<QTableWidgetItem*> items = items_of(ranking.table);

    ranking.receive(json::array({ update(2, { { "holders", 1001 } }) }));  // overtakes token 1
    ranking.refresh();
    // The tokens trade places while the items stay put, so the rows are refilled and not moved or
    // rebuilt.
    QCOMPARE(items_of(ranking.table), items);
    QCOMPARE(ranking.names(), names_of({ 2, 1 }));
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_HOLDERS), QStringLiteral("1001"));
    QCOMPARE(ranking.text(1, RankingTable::COLUMN_HOLDERS), QStringLiteral("51"));
    // Both tokens were listed before the swap, so neither row flashes, although its content is
    // new.
    QVERIFY(is_plain(ranking.table.item(0, RankingTable::COLUMN_NAME)));  // listed before
    QCOMPARE(ranking.address_cell(0)->address(), qaddress(2));
    // Calls the handler directly, so no shown window is needed. Row 1 held token 2 before the
    // swap, so a stale row mapping would open the wrong page.
    ranking.table.handle_right_table_click(1, RankingTable::COLUMN_NAME);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.front().path(), QStringLiteral("/zh-CN/token/bsc/") + qaddress(1));
}

namespace {

// The width Qt's ResizeToContents gives a column of `table`'s contents: the
// same cells in a plain table of the same size that fits that column.
int fitted_width(const QTableWidget& table, int column)
{
    QTableWidget reference(table.rowCount(), table.columnCount());
    QStringList labels;
    for (int c = 0; c < table.columnCount(); ++c)
        labels.append(table.horizontalHeaderItem(c)->text());
    reference.setHorizontalHeaderLabels(labels);
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (const QTableWidgetItem* item = table.item(row, c))
                reference.setItem(row, c, item->clone());
        }
    }
    reference.horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    reference.resize(table.size());
    reference.show();
    QCoreApplication::processEvents();
    return reference.columnWidth(column);
}

json priced(int n, const json& price)
{
    json record = token(n, 51 + n);  // distinct scores keep the rows in place
    record["price"] = price;
    return record;
}

// Counts how often the view measures its price column for a fit.
class FitCountingTable : public RankingTable {
    Q_OBJECT
public:
    using RankingTable::RankingTable;
    int sizeHintForColumn(int column) const override
    {
        if (column == COLUMN_PRICE)
            ++price_fits;
        return RankingTable::sizeHintForColumn(column);
    }
    mutable int price_fits = 0;
};

}  // namespace

void TestRankingTable::price_column_fits_its_contents_data()
{
    QTest::addColumn<json>("before");
    QTest::addColumn<json>("after");
    QTest::newRow("a wider price arrives")
        << json::array({ 0.5, 0.25, 0.125 }) << json::array({ 0.5, 12345678.5, 0.125 });
    QTest::newRow("the widest price narrows")
        << json::array({ 0.5, 12345678.5, 0.125 }) << json::array({ 0.5, 0.25, 0.125 });
    QTest::newRow("the widest price becomes unreadable")
        << json::array({ 987654321.5, 0.25, 0.125 }) << json::array({ "n/a", 0.25, 0.125 });
    QTest::newRow("every price moves")
        << json::array({ 1, 2, 3 }) << json::array({ 1e9, 2e10, 3e11 });
    QTest::newRow("nothing moves") << json::array({ 1e6, 2, 3 }) << json::array({ 1e6, 2, 3 });
}

void TestRankingTable::price_column_fits_its_contents()
{
    QFETCH(json, before);
    QFETCH(json, after);
    Ranking ranking;
    ranking.table.resize(1300, 600);
    ranking.table.show();
    json announced = json::array();
    for (int n = 0; n < 3; ++n)
        announced.push_back(priced(n, before[std::size_t(n)]));
    ranking.announce(announced);
    ranking.refresh();
    QCoreApplication::processEvents();
    const int column = RankingTable::COLUMN_PRICE;
    QCOMPARE(ranking.table.columnWidth(column), fitted_width(ranking.table, column));

    json updates = json::array();
    for (int n = 0; n < 3; ++n)
        updates.push_back(update(n, { { "price", after[std::size_t(n)] } }));
    ranking.receive(updates);
    ranking.clock.advance(1);
    ranking.refresh();
    QCoreApplication::processEvents();
    QCOMPARE(ranking.table.columnWidth(column), fitted_width(ranking.table, column));
    QCOMPARE(
        ranking.table.horizontalHeader()->sectionResizeMode(column), QHeaderView::ResizeToContents);
}

void TestRankingTable::price_column_fitted_once_per_refresh()
{
    ManualClock clock { START };
    TokenStore store;
    FitCountingTable table(clock);
    table.resize(1300, 900);
    table.show();
    json announced = json::array();
    for (int n = 0; n < 20; ++n)
        announced.push_back(priced(n, 0.001 * (n + 1)));
    store.handle_new_tokens(announced, clock.now());
    table.refresh_right_table(store);
    QCoreApplication::processEvents();

    json updates = json::array();
    for (int n = 0; n < 20; ++n)
        updates.push_back(update(n, { { "price", 0.002 * (n + 1) } }));
    store.handle_update_tokens(updates, clock.now());
    table.price_fits = 0;
    clock.advance(1);
    table.refresh_right_table(store);
    QCoreApplication::processEvents();
    QCOMPARE(table.price_fits, 1);
}

// The specified table at start: its fourteen columns and their texts, as if
// the marks did not exist, whatever marks the tokens carry.
void TestRankingTable::marks_column_is_absent_until_shown()
{
    Ranking ranking;
    json marked = token(1);
    marked["devPosition"] = 2;
    marked["tagDevWashTrading"] = true;
    ranking.announce(json::array({ marked }));
    QCOMPARE(ranking.refresh(), CellReadError());
    QVERIFY(!ranking.table.marks_column_shown());
    QCOMPARE(ranking.table.columnCount(), RankingTable::COLUMN_TOTAL);
    QCOMPARE(ranking.table.horizontalHeaderItem(RankingTable::COLUMN_SOCIALS)->text(),
        QStringLiteral("社媒"));
    for (int column = 0; column < ranking.table.columnCount(); ++column) {
        const QTableWidgetItem* item = ranking.table.item(0, column);
        QVERIFY(!item || !item->text().contains(QStringLiteral("开发者已清仓")));
    }
}

void TestRankingTable::marks_column_shows_the_marks_and_leaves_again()
{
    Ranking ranking;
    json marked = token(1, 201);
    marked["devPosition"] = 2;
    marked["tagDevWashTrading"] = true;
    marked["protocol"] = 7;
    marked["taxRate"] = 0.1;
    ranking.announce(json::array({ marked, token(2) }));
    ranking.table.set_marks_column_shown(true);
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(ranking.table.columnCount(), RankingTable::COLUMN_TOTAL + 1);
    QCOMPARE(ranking.table.horizontalHeaderItem(RankingTable::COLUMN_MARKS)->text(),
        QStringLiteral("标记"));
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_NAME), QStringLiteral("T1"));
    QCOMPARE(
        ranking.text(0, RankingTable::COLUMN_MARKS), QStringLiteral("开发者已清仓 刷量 税 10%"));
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_MARKS)->toolTip(),
        QStringLiteral("开发者已清仓\n刷量\n税 10%\n平台 7"));
    QCOMPARE(ranking.text(1, RankingTable::COLUMN_MARKS), QString());

    ranking.table.set_marks_column_shown(false);
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(ranking.table.columnCount(), RankingTable::COLUMN_TOTAL);
    // Shown again, the column is filled again.
    ranking.table.set_marks_column_shown(true);
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(
        ranking.text(0, RankingTable::COLUMN_MARKS), QStringLiteral("开发者已清仓 刷量 税 10%"));
}

namespace {

json marked_token()
{
    json marked = token(1, 201);
    marked["devPosition"] = 2;
    marked["tagDevWashTrading"] = true;
    marked["taxRate"] = 0.1;
    return marked;
}

const QString MARKS_TEXT = QStringLiteral("开发者已清仓 刷量 税 10%");

QCheckBox* choice_box(const ColumnChoice& choice, const QString& title)
{
    for (QCheckBox* box : choice.dialog()->findChildren<QCheckBox*>()) {
        if (box->text() == title)
            return box;
    }
    return nullptr;
}

struct HeaderSection {
    QString title;
    int size;
    QHeaderView::ResizeMode mode;
    bool hidden;
    bool operator==(const HeaderSection&) const = default;
};

QList<HeaderSection> header_of(const RankingTable& table)
{
    const QHeaderView& header = *table.horizontalHeader();
    QList<HeaderSection> sections;
    for (int column = 0; column < header.count(); ++column)
        sections.append({ table.horizontalHeaderItem(column)->text(), header.sectionSize(column),
            header.sectionResizeMode(column), header.isSectionHidden(column) });
    return sections;
}

}  // namespace

// The choice lists 标记 after the fourteen columns, unticked, and keeps it so.
void TestRankingTable::column_choice_offers_the_marks_unticked()
{
    Ranking ranking;
    ColumnChoice& choice = ranking.table.column_choice();
    choice.action()->trigger();
    QVERIFY(choice.dialog());
    const QList<QCheckBox*> boxes = choice.dialog()->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), RankingTable::COLUMN_TOTAL + 1);
    QCOMPARE(boxes.last()->text(), QStringLiteral("标记"));
    QVERIFY(!boxes.last()->isChecked());
    for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
        QVERIFY(boxes[column]->isChecked());
    QCOMPARE(ranking.table.columnCount(), RankingTable::COLUMN_TOTAL);
    QVERIFY(choice.kept_text().endsWith(QStringLiteral("社媒=1;标记=0")));
    choice.dialog()->close();
}

void TestRankingTable::ticking_the_marks_shows_them_and_unticking_gives_back_the_layout()
{
    // `untouched`, its 标记 never ticked, is the layout to come back to.
    Ranking ranking;
    Ranking untouched;
    for (Ranking* each : { &ranking, &untouched }) {
        each->table.resize(1400, 300);
        each->table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&each->table));
        each->announce(json::array({ marked_token(), token(2) }));
        QCOMPARE(each->refresh(), CellReadError());
    }
    const QString start_kept = ranking.table.column_choice().kept_text();

    ColumnChoice& choice = ranking.table.column_choice();
    QSignalSpy changed(&choice, &ColumnChoice::changed);
    choice.action()->trigger();
    QCheckBox* marks = choice_box(choice, QStringLiteral("标记"));
    QVERIFY(marks);
    marks->setChecked(true);
    QCOMPARE(changed.size(), 1);
    QVERIFY(ranking.table.marks_column_shown());
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(ranking.table.columnCount(), RankingTable::COLUMN_TOTAL + 1);
    QCOMPARE(ranking.table.horizontalHeaderItem(RankingTable::COLUMN_MARKS)->text(),
        QStringLiteral("标记"));
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_NAME), QStringLiteral("T1"));
    QCOMPARE(ranking.text(0, RankingTable::COLUMN_MARKS), MARKS_TEXT);
    // The table's own 标记 section is not one of the choice's own columns.
    QCOMPARE(choice.kept_text().count(QStringLiteral("标记")), 1);
    QVERIFY(choice.kept_text().endsWith(QStringLiteral("标记=1")));

    marks->setChecked(false);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(ranking.refresh(), CellReadError());
    QCOMPARE(untouched.refresh(), CellReadError());
    QTRY_COMPARE(header_of(ranking.table), header_of(untouched.table));
    QCOMPARE(choice.kept_text(), start_kept);
    for (int column = 0; column < ranking.table.columnCount(); ++column) {
        const QTableWidgetItem* item = ranking.table.item(0, column);
        QVERIFY(!item || item->text() != MARKS_TEXT);
    }
    choice.dialog()->close();
}

void TestRankingTable::kept_choice_restores_the_marks_column_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("marks_shown");
    QTest::addColumn<bool>("socials_shown");
    QTest::newRow("ticked") << QStringLiteral("标记=1") << true << true;
    QTest::newRow("ticked beside a hidden column")
        << QStringLiteral("社媒=0;标记=1") << true << false;
    QTest::newRow("unticked") << QStringLiteral("标记=0") << false << true;
    QTest::newRow("unreadable value left alone") << QStringLiteral("标记=yes") << false << true;
    QTest::newRow("ticked, then unticked") << QStringLiteral("标记=1;标记=0") << false << true;
}

// A table's kept text restores its choice on another table, as the settings
// do at the next start.
void TestRankingTable::kept_choice_restores_the_marks_column()
{
    QFETCH(QString, kept);
    QFETCH(bool, marks_shown);
    QFETCH(bool, socials_shown);
    Ranking first;
    first.table.column_choice().restore(kept);
    QCOMPARE(first.table.marks_column_shown(), marks_shown);

    Ranking next;
    next.table.column_choice().restore(first.table.column_choice().kept_text());
    QCOMPARE(next.table.marks_column_shown(), marks_shown);
    QCOMPARE(next.table.column_choice().shown(RankingTable::COLUMN_SOCIALS), socials_shown);
    next.announce(json::array({ marked_token() }));
    QCOMPARE(next.refresh(), CellReadError());
    QCOMPARE(next.table.columnCount(), RankingTable::COLUMN_TOTAL + (marks_shown ? 1 : 0));
    if (marks_shown)
        QCOMPARE(next.text(0, RankingTable::COLUMN_MARKS), MARKS_TEXT);
}

// With every other column hidden, the 标记 column is the last shown and stays.
void TestRankingTable::marks_column_left_last_stays()
{
    Ranking ranking;
    ColumnChoice& choice = ranking.table.column_choice();
    choice.set_added_shown(QStringLiteral("标记"), true);
    for (int column = 0; column < RankingTable::COLUMN_TOTAL; ++column)
        choice.set_shown(column, false);
    QCOMPARE(ranking.table.horizontalHeader()->hiddenSectionCount(), RankingTable::COLUMN_TOTAL);
    choice.set_added_shown(QStringLiteral("标记"), false);
    QVERIFY(ranking.table.marks_column_shown());
    QVERIFY(!ranking.table.horizontalHeader()->isSectionHidden(RankingTable::COLUMN_MARKS));
    // Hiding it by its header place goes through the same guard.
    choice.set_shown(RankingTable::COLUMN_MARKS, false);
    QVERIFY(ranking.table.marks_column_shown());
}

// A full GUI application is needed here for the widgets, the clipboard and the mouse clicks.
QTEST_MAIN(TestRankingTable)
#include "tst_ranking_table.moc"
