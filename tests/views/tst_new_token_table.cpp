#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/new_token_table.h"
#include "views/recording_status_sink.h"
#include "views/table_clicks.h"
#include "views/url_catcher.h"

using namespace monitor;
using monitor::test::RecordingStatusSink;
using monitor::test::StatusMessage;
using monitor::test::UrlCatcher;
using nlohmann::json;

namespace {

constexpr double NOW = 1'700'000'000.0;

// Four fixed characters and the number padded with zeros to 38 digits make 42, the length that
// address cells shorten. The capital A shows whether letter case survives on the way to the cell,
// the clipboard and the URL.
QString address_of(int n)
{
    return QStringLiteral("0xAb%1").arg(n, 38, 10, QLatin1Char('0'));
}

// A new-token announcement; `extra` adds or replaces keys.
json announcement(int n, json extra = json::object())
{
    json token = { { "contractAddress", address_of(n).toStdString() },
        { "name", std::string("Token ").append(std::to_string(n)) },
        { "symbol", std::string("T").append(std::to_string(n)) }, { "createTime", 1000 * n } };
    token.update(extra);
    return token;
}

// Gets the expected error text by making the same conversion fail here, so the tests do not repeat
// its wording. A value that converts gives an empty string.
QString conversion_message(const json& value)
{
    try {
        coerce_int(value);
    } catch (const ConversionError& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

}  // namespace

class TestNewTokenTable : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void set_up_columns();
    void empty_list_has_no_rows();
    void rows_follow_the_list_newest_first();
    void link_style_and_alignments();
    void cell_texts_data();
    void cell_texts();
    void unreadable_create_time_blanks_only_its_cell();
    void address_cell_kept_per_row_and_retargeted();
    void copy_button_copies_full_address();
    void click_opens_only_names_data();
    void click_opens_only_names();
    void click_resolves_against_rows_as_drawn();
    void click_past_last_row_opens_nothing();
    void unchanged_rows_are_not_touched();

private:
    void show_table();
    AddressCell* address_cell(int row) const;

    std::unique_ptr<TokenStore> store_;
    std::unique_ptr<RecordingStatusSink> status_;
    std::unique_ptr<NewTokenTable> table_;
};

void TestNewTokenTable::init()
{
    store_ = std::make_unique<TokenStore>();
    status_ = std::make_unique<RecordingStatusSink>();
    table_ = std::make_unique<NewTokenTable>();
    status_->listen(*table_);
}

void TestNewTokenTable::cleanup()
{
    table_.reset();
    status_.reset();
    store_.reset();
}

// Simulated clicks need a window that is shown and laid out, with room for the rows, so tests that
// click in the table call this first.
void TestNewTokenTable::show_table()
{
    table_->resize(900, 600);
    table_->show();
    QVERIFY(QTest::qWaitForWindowExposed(table_.get()));
}

// Gives null if the row has no cell widget or one of another type, so the cast doubles as a check.
// The table owns the widget.
AddressCell* TestNewTokenTable::address_cell(int row) const
{
    return dynamic_cast<AddressCell*>(table_->cellWidget(row, NewTokenTable::COLUMN_ADDRESS));
}

void TestNewTokenTable::set_up_columns()
{
    QCOMPARE(table_->columnCount(), 5);
    QCOMPARE(table_->rowCount(), 0);
    const QStringList labels { QStringLiteral("名称"), QStringLiteral("符号"),
        QStringLiteral("合约地址"), QStringLiteral("创建时间"), QStringLiteral("独家") };
    const QList<QHeaderView::ResizeMode> modes { QHeaderView::Fixed, QHeaderView::Fixed,
        QHeaderView::Stretch, QHeaderView::Fixed, QHeaderView::Fixed };
    // -1 marks the stretched column, whose width follows from the table's width and is not
    // checked.
    const QList<int> widths { 100, 70, -1, 83, 50 };
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(table_->horizontalHeaderItem(column)->text(), labels[column]);
        QCOMPARE(table_->horizontalHeader()->sectionResizeMode(column), modes[column]);
        if (widths[column] > 0)
            QCOMPARE(table_->columnWidth(column), widths[column]);
    }
    // The left table keeps the default editing; only the ranking turns it off.
    QCOMPARE(table_->editTriggers(), QTableWidget().editTriggers());
    QVERIFY(table_->editTriggers() != QAbstractItemView::NoEditTriggers);
}

void TestNewTokenTable::empty_list_has_no_rows()
{
    // A default CellReadError means that all cells could be read.
    QCOMPARE(table_->refresh_left_table(store_->new_tokens_list()), CellReadError());
    QCOMPARE(table_->rowCount(), 0);
    QCOMPARE(table_->columnCount(), 5);
}

void TestNewTokenTable::rows_follow_the_list_newest_first()
{
    store_->handle_new_tokens(
        json::array({ announcement(1), announcement(2), announcement(3) }), NOW);
    QCOMPARE(table_->refresh_left_table(store_->new_tokens_list()), CellReadError());
    QCOMPARE(table_->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // Announced as 1, 2, 3 and shown newest first: row 0 holds token 3 and row 2 holds token
        // 1.
        const int n = 3 - row;
        QCOMPARE(table_->item(row, 0)->text(), QStringLiteral("Token %1").arg(n));
        QCOMPARE(table_->item(row, 1)->text(), QStringLiteral("T%1").arg(n));
        // The address column holds a widget and no item, so code that walks the items of a row
        // gets null here.
        QVERIFY(!table_->item(row, NewTokenTable::COLUMN_ADDRESS));
        AddressCell* cell = address_cell(row);
        QVERIFY(cell);
        QCOMPARE(cell->address(), address_of(n));
        QCOMPARE(cell->address_label()->text(),
            address_of(n).left(11) + QStringLiteral("...") + address_of(n).right(11));
        QCOMPARE(table_->item(row, 3)->text(), QStringLiteral("08:00:0%1").arg(n));
        // The table keeps the records it drew in row order; clicks are looked up in this list.
        QCOMPARE(table_->displayed_new_tokens()[static_cast<std::size_t>(row)],
            store_->new_tokens_list()[static_cast<std::size_t>(row)]);
    }
}

void TestNewTokenTable::link_style_and_alignments()
{
    store_->handle_new_tokens(json::array({ announcement(1, { { "exclusive", 1 } }) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());

    const QTableWidgetItem* name = table_->item(0, 0);
    QCOMPARE(name->foreground().color(), COLOR_BLUE_LINK);
    // Fixes the shade itself, so a change to the shared color constant is noticed here as well.
    QCOMPARE(name->foreground().color().name(), QStringLiteral("#007bff"));
    QVERIFY(name->font().underline());
    QFont expected_font = QTableWidgetItem().font();
    expected_font.setUnderline(true);
    // Compares whole fonts: underlining must be the only difference from a default item, with no
    // change of size, weight or family.
    QCOMPARE(name->font(), expected_font);

    // A fresh item supplies the defaults, so the columns without styling are compared with what Qt
    // gives and not with fixed values.
    const QTableWidgetItem plain;
    QCOMPARE(name->textAlignment(), plain.textAlignment());
    QCOMPARE(table_->item(0, 1)->textAlignment(), plain.textAlignment());
    QVERIFY(!table_->item(0, 1)->font().underline());
    QCOMPARE(table_->item(0, 1)->foreground(), plain.foreground());
    QCOMPARE(table_->item(0, 3)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(table_->item(0, 4)->textAlignment(), int(Qt::AlignCenter));
}

// Each row lays a piece of JSON over token 1 and names the one cell to check. The extras are kept
// as source text so that 1, 1.0, true and "1" stay distinct.
void TestNewTokenTable::cell_texts_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* tag, const char* extra, int column, const char* text) {
        QTest::newRow(tag) << QString::fromUtf8(extra) << column << QString::fromUtf8(text);
    };
    const int name = 0, symbol = 1, created = 3, exclusive = 4;
    row("exclusive 1", R"({"exclusive": 1})", exclusive, "✅");
    row("exclusive 1.0", R"({"exclusive": 1.0})", exclusive, "✅");
    row("exclusive true", R"({"exclusive": true})", exclusive, "✅");
    row("exclusive 0", R"({"exclusive": 0})", exclusive, "");
    row("exclusive null", R"({"exclusive": null})", exclusive, "");
    // The mark needs a value equal to 1 as a number, which 1.0 and true are; the text "1" is not
    // converted.
    row("exclusive text 1", R"({"exclusive": "1"})", exclusive, "");
    row("exclusive absent", R"({})", exclusive, "");
    row("createTime 999 ms", R"({"createTime": 999})", created, "08:00:00");
    row("createTime 1000 ms", R"({"createTime": 1000})", created, "08:00:01");
    row("createTime 22:13:20 UTC", R"({"createTime": 80000000})", created, "06:13:20");
    row("createTime 16:00:00 UTC", R"({"createTime": 57600000})", created, "00:00:00");
    // Creation times are more lenient than the mark: text is accepted, with blanks around it.
    row("createTime as text", R"({"createTime": " 1000 "})", created, "08:00:01");
    // Cut to 1999 ms and then to whole seconds, so 08:00:01; rounding at either step would give
    // 08:00:02.
    row("createTime real truncated", R"({"createTime": 1999.9})", created, "08:00:01");
    row("name null", R"({"name": null})", name, "");
    row("name number in text form", R"({"name": 42})", name, "42");
    row("symbol null", R"({"symbol": null})", symbol, "");
    // The blanks around the symbol stay, unlike those around a creation time given as text.
    row("symbol kept as received", R"({"symbol": " 狗 "})", symbol, " 狗 ");
}

void TestNewTokenTable::cell_texts()
{
    QFETCH(QString, extra);
    QFETCH(int, column);
    QFETCH(QString, text);
    store_->handle_new_tokens(
        json::array({ announcement(1, json::parse(extra.toStdString())) }), NOW);
    QCOMPARE(table_->refresh_left_table(store_->new_tokens_list()), CellReadError());
    QCOMPARE(table_->item(0, column)->text(), text);
}

void TestNewTokenTable::unreadable_create_time_blanks_only_its_cell()
{
    // Rows top to bottom: 4 (fine), 3 (text), 2 (null), 1 (fine).
    store_->handle_new_tokens(
        json::array({ announcement(1, { { "exclusive", 1 } }),
            announcement(2, { { "createTime", nullptr }, { "exclusive", 1 } }),
            announcement(3, { { "createTime", "abc" } }), announcement(4) }),
        NOW);
    // Without createTime the record shows the epoch; its absence is no error.
    store_->handle_new_tokens(json::array({ { { "contractAddress", "0xnotime" } } }), NOW);
    // Rows are now the token without a time, then 4, 3, 2, 1. Two of them, 3 and 2, have a
    // creation time that cannot be converted.
    const CellReadError error = table_->refresh_left_table(store_->new_tokens_list());

    QCOMPARE(table_->rowCount(), 5);
    // Only one error is returned, that of the topmost bad row: the text in row 2, not the null in
    // row 3.
    QCOMPARE(error, CellReadError(conversion_message(json("abc"))));
    // Makes sure the two messages differ; otherwise the check above could not tell which row was
    // reported.
    QVERIFY(conversion_message(json("abc")) != conversion_message(json(nullptr)));
    QCOMPARE(table_->item(0, 3)->text(), QStringLiteral("08:00:00"));
    QCOMPARE(table_->item(1, 3)->text(), QStringLiteral("08:00:04"));
    QCOMPARE(table_->item(2, 3)->text(), QString());
    QCOMPARE(table_->item(3, 3)->text(), QString());
    // The mark comes after the unreadable time in the same row, so this shows that the rest of the
    // row is still filled in.
    QCOMPARE(table_->item(3, 4)->text(), QStringLiteral("✅"));
    QCOMPARE(table_->item(4, 3)->text(), QStringLiteral("08:00:01"));
    QCOMPARE(table_->item(4, 4)->text(), QStringLiteral("✅"));
    QCOMPARE(table_->item(4, 0)->text(), QStringLiteral("Token 1"));
    QVERIFY(address_cell(4));

    // Every tick reports it again, while the rest of the table stays live.
    store_->handle_new_tokens(json::array({ announcement(5) }), NOW);
    QCOMPARE(table_->refresh_left_table(store_->new_tokens_list()),
        CellReadError(conversion_message(json("abc"))));
    QCOMPARE(table_->item(0, 0)->text(), QStringLiteral("Token 5"));
}

// An address cell belongs to a row, not to a token. When a new token pushes the others down, the
// widget in row 0 stays and is given the new address, and row 1 gets a widget of its own.
void TestNewTokenTable::address_cell_kept_per_row_and_retargeted()
{
    store_->handle_new_tokens(json::array({ announcement(1) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    AddressCell* first_row_cell = address_cell(0);
    QVERIFY(first_row_cell);
    QCOMPARE(first_row_cell->address(), address_of(1));

    table_->refresh_left_table(store_->new_tokens_list());
    QCOMPARE(address_cell(0), first_row_cell);

    store_->handle_new_tokens(json::array({ announcement(2) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    QCOMPARE(address_cell(0), first_row_cell);
    QCOMPARE(first_row_cell->address(), address_of(2));
    QCOMPARE(first_row_cell->address_label()->text(),
        AddressCell::shown_address(address_of(2), NewTokenTable::ADDRESS_PREFIX_LEN));
    QVERIFY(address_cell(1));
    QCOMPARE(address_cell(1)->address(), address_of(1));
    // Counts children, not rows, so a replaced cell left behind under the table would show up.
    QCOMPARE(table_->findChildren<AddressCell*>().size(), 2);

    // The button existed before token 2 was announced, so copying its address proves that the
    // click does not use the address the cell was built with.
    QTest::mouseClick(first_row_cell->copy_button(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), address_of(2));
}

void TestNewTokenTable::copy_button_copies_full_address()
{
    store_->handle_new_tokens(json::array({ announcement(7) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    show_table();
    QTest::mouseClick(address_cell(0)->copy_button(), Qt::LeftButton);
    const QString full = address_of(7);
    QCOMPARE(QGuiApplication::clipboard()->text(), full);
    // The clipboard gets the whole address while the message shows the first six and last four
    // characters, 0xAb00...0007 here. This is a different cut from the label, which keeps eleven
    // at each end.
    QCOMPARE(status_->messages,
        (QList<StatusMessage> { { QStringLiteral("合约地址已复制: ") + full.left(6)
                + QStringLiteral("...") + full.right(4),
            2000 } }));
}

void TestNewTokenTable::click_opens_only_names_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("opens");
    QTest::newRow("name") << 0 << true;
    QTest::newRow("symbol") << 1 << false;
    QTest::newRow("address") << 2 << false;
    QTest::newRow("created") << 3 << false;
    QTest::newRow("exclusive") << 4 << false;
}

void TestNewTokenTable::click_opens_only_names()
{
    QFETCH(int, column);
    QFETCH(bool, opens);
    // Token 2 has no name: its empty name cell still opens its page.
    store_->handle_new_tokens(json::array({ announcement(1),
                                  [] {
                                      json token = announcement(2);
                                      token.erase("name");
                                      return token;
                                  }(),
                                  announcement(3) }),
        NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    show_table();
    UrlCatcher catcher;
    // Row 1 of 3, 2, 1 is token 2, the one without a name. Only column 0 may open a page, and the
    // address must come from the record because the cell has no text to go by.
    test::click_cell(*table_, 1, column);
    QCOMPARE(catcher.urls.size(), opens ? 1 : 0);
    if (opens)
        QVERIFY(catcher.urls.front().toString().endsWith(address_of(2)));
}

// The store's list becomes 4, 3, 2, 1 while the table still shows 2 and 1. Looking up the clicked
// row in the store would open tokens 4 and 3; the user must get the tokens that are on the screen.
void TestNewTokenTable::click_resolves_against_rows_as_drawn()
{
    store_->handle_new_tokens(json::array({ announcement(1), announcement(2) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    show_table();
    // New tokens arrive before the next tick: the rows still show 2 and 1.
    store_->handle_new_tokens(json::array({ announcement(3), announcement(4) }), NOW);
    UrlCatcher catcher;
    test::click_cell(*table_, 0, 0);
    test::click_cell(*table_, 1, 0);
    QCOMPARE(catcher.urls.size(), 2);
    QVERIFY(catcher.urls[0].toString().endsWith(address_of(2)));
    QVERIFY(catcher.urls[1].toString().endsWith(address_of(1)));
    QCOMPARE(table_->item(0, 0)->text(), QStringLiteral("Token 2"));
}

void TestNewTokenTable::click_past_last_row_opens_nothing()
{
    store_->handle_new_tokens(json::array({ announcement(1), announcement(2) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    show_table();
    UrlCatcher catcher;
    test::click_below_last_row(*table_, 0);
    // Two rows are drawn, so 2 is the first row past the end and -1 lies before the start. Calling
    // the handler directly tests its own range check, which a click in the empty area need not
    // reach.
    table_->handle_left_table_click(2, 0);
    table_->handle_left_table_click(-1, 0);
    QCOMPARE(catcher.urls.size(), 0);
    // The same click on a drawn row does reach the handler.
    test::click_cell(*table_, 1, 0);
    QCOMPARE(catcher.urls.size(), 1);
}

// Items stay across refreshes; a refresh where nothing changed reports no
// change, and an edited record changes only its own cell.
void TestNewTokenTable::unchanged_rows_are_not_touched()
{
    store_->handle_new_tokens(json::array({ announcement(1), announcement(2) }), NOW);
    table_->refresh_left_table(store_->new_tokens_list());
    // Remembered as a pointer so that the last check can tell a kept item from a new one with the
    // same text.
    QTableWidgetItem* const name = table_->item(1, NewTokenTable::COLUMN_NAME);

    // Created after the first refresh, so the signals from filling the rows are not counted.
    QSignalSpy spy(table_->model(), &QAbstractItemModel::dataChanged);
    table_->refresh_left_table(store_->new_tokens_list());
    QCOMPARE(spy.count(), 0);

    // The list is 2, 1, so index 1 is token 1 in row 1. The record is edited in place and the list
    // stays the same, so the refresh has to compare cell contents, not just which records are
    // listed.
    store_->new_tokens_list()[1]->set("symbol", nlohmann::json("NEW"));
    table_->refresh_left_table(store_->new_tokens_list());
    QCOMPARE(spy.count(), 1);
    // The first argument of dataChanged is the top left cell of the changed area. With one signal
    // counted, it must point at the symbol of row 1.
    const auto changed = spy.front().at(0).value<QModelIndex>();
    QCOMPARE(QPair(changed.row(), changed.column()), QPair(1, int(NewTokenTable::COLUMN_SYMBOL)));
    QCOMPARE(table_->item(1, NewTokenTable::COLUMN_SYMBOL)->text(), QStringLiteral("NEW"));
    QCOMPARE(table_->item(1, NewTokenTable::COLUMN_NAME), name);
}

QTEST_MAIN(TestNewTokenTable)
#include "tst_new_token_table.moc"
