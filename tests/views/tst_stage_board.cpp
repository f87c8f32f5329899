// The lifecycle board on a store fed by a few tokens: each column's rows,
// their order and texts, sorting on the header, the rule switch, the
// threshold, and a column held still under the pointer.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/app_theme.h"
#include "views/readable_text.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

constexpr double T0 = 1'700'000'000.0;

json token(const char* name, double progress, int holders, double market_cap, bool exclusive)
{
    return test::passing_token(std::string("0x") + name,
        { { "name", name }, { "symbol", std::string(name).substr(0, 3) }, { "progress", progress },
            { "holders", holders }, { "liquidity", 5000 }, { "marketCap", market_cap },
            { "exclusive", exclusive ? 1 : 0 }, { "createTime", (T0 - 75) * 1000 } });
}

struct Fixture {
    ManualClock clock { T0 + 10 };
    TokenStore store;
    Fixture()
    {
        store.handle_new_tokens(json::array({ token("Alpha", 0.1, 300, 1500, true) }), T0);
        store.handle_new_tokens(json::array({ token("Beta", 0.2, 50, 20000, true) }), T0 + 1);
        store.handle_new_tokens(
            json::array({ token("Gamma", 0.3, 500, 700, false), token("Delta", 0.8, 40, 9000, true),
                token("Echo", 1.0, 900, 90000, true) }),
            T0 + 2);
    }
};

// Right-clicks a row of the view and returns the menu it opened.
QMenu* right_click(QTableView& view, int row)
{
    const QPoint position
        = view.visualRect(view.model()->index(row, StageTableModel::symbol)).center();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, position, view.viewport()->mapToGlobal(position));
    QApplication::sendEvent(view.viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The highest contrast of any pixel in `region` against the region's most
// common colour (what the text lies on): the text's own colour where its
// strokes cover whole pixels.
double text_contrast(const QImage& image, const QRect& region)
{
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb under = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            under = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast_ratio(QColor(it.key()), QColor(under)));
    return best;
}

// A view's name column top to bottom, space-separated.
QString names(const QAbstractItemModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, StageTableModel::name).data().toString();
    return shown.join(u' ');
}

}  // namespace

Q_DECLARE_METATYPE(TokenStage)

class StageBoardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_column_shows_its_stage_newest_first_data()
    {
        QTest::addColumn<TokenStage>("stage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new") << TokenStage::fresh << QStringLiteral("Gamma Beta Alpha");
        QTest::newRow("about to fill") << TokenStage::filling << QStringLiteral("Delta");
        QTest::newRow("filled") << TokenStage::filled << QStringLiteral("Echo");
    }

    void each_column_shows_its_stage_newest_first()
    {
        QFETCH(TokenStage, stage);
        QFETCH(QString, expected);
        Fixture f;
        StageTableModel model(f.store, stage, f.clock);
        QCOMPARE(names(model), expected);
    }

    void a_row_reads_its_token()
    {
        Fixture f;
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        const auto cell = [&](int column) { return model.index(2, column).data().toString(); };
        QCOMPARE(cell(StageTableModel::name), QStringLiteral("Alpha"));
        QCOMPARE(cell(StageTableModel::symbol), QStringLiteral("Alp"));
        QCOMPARE(cell(StageTableModel::age), QStringLiteral("1分"));
        QCOMPARE(cell(StageTableModel::market_cap), QStringLiteral("1.50K"));
        QCOMPARE(cell(StageTableModel::liquidity), QStringLiteral("5.00K"));
        QCOMPARE(cell(StageTableModel::holders), QStringLiteral("300"));
        QCOMPARE(cell(StageTableModel::progress), QStringLiteral("10.00%"));
        QVERIFY(cell(StageTableModel::score).toInt() > 0);
        // Gamma is not exclusive: it scores nothing.
        QCOMPARE(model.index(0, StageTableModel::score).data().toString(), QStringLiteral("0"));
        QCOMPARE(model.headerData(StageTableModel::age, Qt::Horizontal, Qt::DisplayRole),
            QVariant(QStringLiteral("年龄")));
    }

    // Qt's own checks of a model, through each way the rows change: new
    // entries, a pause that keeps the rows while values move, the rule's
    // switch.
    void the_model_keeps_qt_s_rules()
    {
        Fixture f;
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.store.handle_new_tokens(json::array({ token("Foxtrot", 0.1, 60, 800, true) }), T0 + 3);
        model.refresh();
        QCOMPARE(names(model), QStringLiteral("Foxtrot Gamma Beta Alpha"));
        model.set_paused(true);
        f.store.handle_new_tokens(json::array({ token("Golf", 0.1, 70, 900, true) }), T0 + 4);
        model.refresh();
        QCOMPARE(names(model), QStringLiteral("Foxtrot Gamma Beta Alpha"));
        model.set_paused(false);
        model.set_rule_only(true);
        model.refresh();
        model.set_rule_only(false);
        model.refresh();
        QCOMPARE(names(model), QStringLiteral("Golf Foxtrot Gamma Beta Alpha"));
    }

    // A token heard of only through an update, without a name: its row
    // shows the short address instead of an empty name.
    void a_nameless_token_shows_its_short_address()
    {
        Fixture f;
        const std::string address = "0x1234567890abcdef1234567890abcdef12345678";
        f.store.handle_update_tokens(
            json::array({ { { "contractAddress", address }, { "progress", 0.05 } } }), T0 + 3);
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        QCOMPARE(model.index(0, StageTableModel::name).data().toString(),
            QStringLiteral("0x1234...345678"));
    }

    // The riskiest marks in the cell, every one in its tool tip; a copy of
    // a name in the pool counts as its second.
    void a_row_shows_its_marks()
    {
        Fixture f;
        json copy = token("ALPHA", 0.05, 10, 100, true);
        copy["contractAddress"] = "0xAlphaCopy";
        copy["devPosition"] = 2;
        copy["tagDevWashTrading"] = true;
        copy["bundlerHoldingPercent"] = 0.4;
        copy["protocol"] = 1001;
        f.store.handle_new_tokens(json::array({ copy }), T0 + 3);
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        QCOMPARE(model.headerData(StageTableModel::marks, Qt::Horizontal, Qt::DisplayRole),
            QVariant(QStringLiteral("标记")));
        const QModelIndex marks = model.index(0, StageTableModel::marks);
        QCOMPARE(marks.data().toString(), QStringLiteral("开发者已清仓 刷量 同名第 2 个"));
        QCOMPARE(marks.data(Qt::ToolTipRole).toString(),
            QStringLiteral("开发者已清仓\n刷量\n同名第 2 个\n捆绑 40%\n平台 1001"));
        // Beta has none: blank, no tool tip.
        QCOMPARE(model.index(2, StageTableModel::marks).data().toString(), QString());
        QVERIFY(model.index(2, StageTableModel::marks).data(Qt::ToolTipRole).toString().isEmpty());
    }

    // The stream sends a null count for a token it has not counted yet.
    void a_null_holder_count_leaves_its_cell_blank()
    {
        Fixture f;
        f.store.handle_update_tokens(
            json::array({ { { "contractAddress", "0xAlpha" }, { "holders", nullptr } } }), T0 + 3);
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        // Alpha stays in its stage, third by its time of entering it.
        QCOMPARE(model.index(2, StageTableModel::name).data().toString(), QStringLiteral("Alpha"));
        QCOMPARE(model.index(2, StageTableModel::holders).data().toString(), QString());
    }

    // The bar lies along the cell and fills as far as the progress: the
    // highlight colour covers the whole of a filled token's cell and only
    // the left part of one at 30%.
    void the_progress_bar_fills_from_the_left()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        const auto filled_columns = [&](TokenStage stage) {
            QTableView& view = board.view(stage);
            const QRect cell = view.visualRect(view.model()->index(0, StageTableModel::progress));
            const QImage image = view.viewport()->grab(cell).toImage();
            const QColor highlight = view.palette().color(QPalette::Highlight);
            QList<bool> filled;
            for (int x = 0; x < image.width(); ++x) {
                int hits = 0;
                for (int y = 0; y < image.height(); ++y) {
                    const QColor pixel = image.pixelColor(x, y);
                    hits += std::abs(pixel.hue() - highlight.hue()) < 12 && pixel.saturation() > 100
                        ? 1
                        : 0;
                }
                filled << (hits > image.height() / 3);
            }
            return filled;
        };
        const QList<bool> full = filled_columns(TokenStage::filled);  // Echo, 100%
        const QList<bool> part = filled_columns(TokenStage::fresh);  // Gamma, 30%
        const auto share = [](const QList<bool>& columns) {
            return double(columns.count(true)) / double(columns.size());
        };
        QVERIFY2(share(full) > 0.8, qPrintable(QString::number(share(full))));
        QVERIFY2(
            share(part) > 0.15 && share(part) < 0.45, qPrintable(QString::number(share(part))));
        QVERIFY(part.mid(0, part.size() / 2).count(true) > part.mid(part.size() / 2).count(true));
    }

    void a_column_holds_at_most_fifty_rows()
    {
        ManualClock clock;
        TokenStore store;
        for (int i = 0; i < 60; ++i) {
            const std::string name = std::to_string(100 + i);
            store.handle_new_tokens(json::array({ { { "contractAddress", name }, { "name", name },
                                        { "progress", 0 } } }),
                T0 + i);
        }
        StageTableModel model(store, TokenStage::fresh, clock);
        QCOMPARE(model.rowCount(), STAGE_BOARD_ROWS);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("159"));
        QCOMPARE(model.index(49, 0).data().toString(), QStringLiteral("110"));
    }

    void a_header_click_sorts_and_a_second_reverses_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("ascending");
        QTest::newRow("name") << int(StageTableModel::name) << QStringLiteral("Alpha Beta Gamma");
        QTest::newRow("market cap")
            << int(StageTableModel::market_cap) << QStringLiteral("Gamma Alpha Beta");
        QTest::newRow("holders") << int(StageTableModel::holders)
                                 << QStringLiteral("Beta Alpha Gamma");
        QTest::newRow("progress") << int(StageTableModel::progress)
                                  << QStringLiteral("Alpha Beta Gamma");
    }

    void a_header_click_sorts_and_a_second_reverses()
    {
        QFETCH(int, column);
        QFETCH(QString, ascending);
        Fixture f;
        StageBoard board(f.store, f.clock);
        QTableView& view = board.view(TokenStage::fresh);
        const auto click = [&] {
            const QHeaderView* header = view.horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        click();
        QCOMPARE(names(*view.model()), ascending);
        click();
        QStringList reversed = ascending.split(u' ');
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(names(*view.model()), reversed.join(u' '));
        // The header's menu brings the newest-first order back.
        const QList<QAction*> menu = view.horizontalHeader()->actions();
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.front()->text(), QStringLiteral("默认顺序"));
        menu.front()->trigger();
        QCOMPARE(names(*view.model()), QStringLiteral("Gamma Beta Alpha"));
    }

    // What the views hear of a refresh: rows that came or went and the
    // cells whose texts moved, nothing for a quiet second.
    void a_refresh_tells_only_what_changed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("changed_rows");
        QTest::newRow("nothing") << QStringLiteral("none") << 0 << 0 << 0 << QString();
        QTest::newRow("one token's market cap")
            << QStringLiteral("cap") << 0 << 0 << 0 << QStringLiteral("1");
        QTest::newRow("a new token on top") << QStringLiteral("new") << 0 << 1 << 0 << QString();
        QTest::newRow("a token leaves the stage")
            << QStringLiteral("leave") << 0 << 0 << 1 << QString();
    }

    void a_refresh_tells_only_what_changed()
    {
        QFETCH(QString, change);
        QFETCH(int, resets);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(QString, changed_rows);
        Fixture f;
        StageTableModel model(f.store, TokenStage::fresh, f.clock);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy rows_in(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rows_out(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy values(&model, &QAbstractItemModel::dataChanged);
        if (change == QLatin1String("cap"))
            f.store.handle_update_tokens(
                json::array({ { { "contractAddress", "0xBeta" }, { "marketCap", 30000 } } }),
                T0 + 3);
        else if (change == QLatin1String("new"))
            f.store.handle_new_tokens(json::array({ token("Kappa", 0.1, 20, 5000, true) }), T0 + 3);
        else if (change == QLatin1String("leave"))
            f.store.handle_update_tokens(
                json::array({ { { "contractAddress", "0xAlpha" }, { "progress", 0.9 } } }), T0 + 3);
        QCOMPARE(model.refresh(), change != QLatin1String("none"));
        QCOMPARE(reset.size(), resets);
        QCOMPARE(rows_in.size(), inserted);
        QCOMPARE(rows_out.size(), removed);
        QStringList rows;
        for (const QList<QVariant>& told : values)
            rows << QString::number(told.at(0).toModelIndex().row());
        QCOMPARE(rows.join(u' '), changed_rows);
        QCOMPARE(names(model),
            change == QLatin1String("new")         ? QStringLiteral("Kappa Gamma Beta Alpha")
                : change == QLatin1String("leave") ? QStringLiteral("Gamma Beta")
                                                   : QStringLiteral("Gamma Beta Alpha"));
    }

    void a_minimised_board_catches_up_when_restored()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        board.show();
        board.showMinimized();
        f.store.handle_new_tokens(json::array({ token("Kappa", 0.1, 20, 5000, true) }), T0 + 3);
        board.refresh();
        const QAbstractItemModel& shown = *board.view(TokenStage::fresh).model();
        QCOMPARE(names(shown), QStringLiteral("Gamma Beta Alpha"));  // nothing read
        board.showNormal();
        QCOMPARE(names(shown), QStringLiteral("Kappa Gamma Beta Alpha"));
    }

    void a_refresh_keeps_the_chosen_order()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        QTableView& view = board.view(TokenStage::fresh);
        view.sortByColumn(StageTableModel::market_cap, Qt::AscendingOrder);
        f.store.handle_new_tokens(json::array({ token("Kappa", 0.1, 20, 5000, true) }), T0 + 5);
        board.refresh();
        QCOMPARE(names(*view.model()), QStringLiteral("Gamma Alpha Kappa Beta"));
    }

    void the_rule_switch_keeps_only_passing_candidates()
    {
        Fixture f;
        TokenRule rule;
        rule.min_holders = 200;
        f.store.set_rule(rule);
        StageBoard board(f.store, f.clock);
        board.rule_switch().setChecked(true);
        QCOMPARE(names(*board.view(TokenStage::fresh).model()), QStringLiteral("Alpha"));
        QCOMPARE(names(*board.view(TokenStage::filling).model()), QString());
        // The ranking's own switch is another one.
        QVERIFY(!f.store.ranking_filtered());
        board.rule_switch().setChecked(false);
        QCOMPARE(names(*board.view(TokenStage::fresh).model()), QStringLiteral("Gamma Beta Alpha"));
    }

    void the_threshold_moves_tokens_between_columns()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        // What the window's wiring does with the request.
        QObject::connect(&board, &StageBoard::threshold_requested,
            [&](double threshold) { f.store.set_stage_threshold(threshold, f.clock.now()); });
        board.threshold_box().setValue(25);
        QCOMPARE(names(*board.view(TokenStage::fresh).model()), QStringLiteral("Beta Alpha"));
        QCOMPARE(names(*board.view(TokenStage::filling).model()), QStringLiteral("Gamma Delta"));
    }

    void a_column_under_the_pointer_holds_its_rows()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        QTableView& view = board.view(TokenStage::fresh);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&view, &enter);
        QCOMPARE(board.title(TokenStage::fresh).text(), QStringLiteral("新创建  ⏸ 已暂停"));
        QCOMPARE(board.title(TokenStage::filling).text(), QStringLiteral("即将打满"));

        f.store.handle_new_tokens(json::array({ token("Zeta", 0.05, 20, 100, true) }), T0 + 5);
        json update = token("Alpha", 0.15, 333, 1500, true);
        f.store.handle_update_tokens(json::array({ update }), T0 + 6);
        board.refresh();
        QCOMPARE(names(*view.model()), QStringLiteral("Gamma Beta Alpha"));
        QCOMPARE(view.model()->index(2, StageTableModel::holders).data().toString(),
            QStringLiteral("333"));
        // The column beside it goes on.
        f.store.handle_new_tokens(json::array({ token("Eta", 0.9, 20, 100, true) }), T0 + 7);
        board.refresh();
        QCOMPARE(names(*board.view(TokenStage::filling).model()), QStringLiteral("Eta Delta"));

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &leave);
        QCOMPARE(board.title(TokenStage::fresh).text(), QStringLiteral("新创建"));
        QCOMPARE(names(*view.model()), QStringLiteral("Zeta Gamma Beta Alpha"));
    }

    // Each column's rows answer as the window's tables do: the menu's
    // 查看详情 and a double-click outside the name ask for the row's token,
    // also after the trader sorted the column.
    void a_row_opens_its_token_data()
    {
        QTest::addColumn<TokenStage>("stage");
        QTest::addColumn<int>("sort_column");  // -1: newest first
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("by_menu");
        for (const bool by_menu : { true, false }) {
            const char* how = by_menu ? "menu" : "double-click";
            QTest::newRow(qPrintable(QString::fromUtf8(how) + QStringLiteral(", new, row 0")))
                << TokenStage::fresh << -1 << 0 << QStringLiteral("Gamma") << by_menu;
            QTest::newRow(qPrintable(QString::fromUtf8(how) + QStringLiteral(", new, row 2")))
                << TokenStage::fresh << -1 << 2 << QStringLiteral("Alpha") << by_menu;
            QTest::newRow(
                qPrintable(QString::fromUtf8(how) + QStringLiteral(", new by market cap, row 0")))
                << TokenStage::fresh << int(StageTableModel::market_cap) << 0
                << QStringLiteral("Gamma") << by_menu;
            QTest::newRow(
                qPrintable(QString::fromUtf8(how) + QStringLiteral(", new by market cap, row 2")))
                << TokenStage::fresh << int(StageTableModel::market_cap) << 2
                << QStringLiteral("Beta") << by_menu;
            QTest::newRow(qPrintable(QString::fromUtf8(how) + QStringLiteral(", filled")))
                << TokenStage::filled << -1 << 0 << QStringLiteral("Echo") << by_menu;
        }
    }

    void a_row_opens_its_token()
    {
        QFETCH(TokenStage, stage);
        QFETCH(int, sort_column);
        QFETCH(int, row);
        QFETCH(QString, expected);
        QFETCH(bool, by_menu);
        Fixture f;
        StageBoard board(f.store, f.clock);
        QList<TokenRecord> opened;
        connect(&board, &StageBoard::token_activated,
            [&opened](const TokenRecord& token) { opened.append(token); });
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QTableView& view = board.view(stage);
        view.sortByColumn(sort_column, Qt::AscendingOrder);
        if (by_menu) {
            QMenu* menu = right_click(view, row);
            QVERIFY(menu);
            const QList<QAction*> actions = menu->actions();
            QCOMPARE(actions.front()->text(), QStringLiteral("查看详情"));
            actions.front()->trigger();
            menu->close();
        } else {
            const QRect cell = view.visualRect(view.model()->index(row, StageTableModel::symbol));
            // A double-click as the pointer makes it: a click, then the second press.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        }
        const std::string address = "0x" + expected.toStdString();
        QCOMPARE(opened, QList<TokenRecord> { f.store.all_tokens_pool().at(address) });
    }

    void below_the_rows_no_menu()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QTableView& view = board.view(TokenStage::filled);
        const QPoint below(20, view.rowViewportPosition(0) + view.rowHeight(0) + 10);
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, below, view.viewport()->mapToGlobal(below));
        QApplication::sendEvent(view.viewport(), &event);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // Side by side while the three tables fit whole, one at a time as tabs
    // when narrower, and side by side again when widened; each column keeps
    // its table and rows on the way.
    void a_narrow_board_shows_one_column_at_a_time()
    {
        Fixture f;
        StageBoard board(f.store, f.clock);
        board.resize(board.side_by_side_width(), 700);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QVERIFY(!board.shows_tabs());
        QTableView& filled = board.view(TokenStage::filled);
        QVERIFY(filled.isVisible());
        QVERIFY(board.view(TokenStage::fresh).isVisible());

        board.resize(board.side_by_side_width() - 1, 700);
        QTRY_VERIFY(board.shows_tabs());
        auto* tabs = board.findChild<QTabWidget*>();
        QVERIFY(tabs && tabs->isVisible());
        QCOMPARE(tabs->count(), 3);
        // Only the tab in front shows: the other columns are not drawn over it.
        QVERIFY(board.view(TokenStage::fresh).isVisible());
        QVERIFY(!board.view(TokenStage::filling).isVisible());
        QVERIFY(!filled.isVisible());
        QVERIFY(!board.title(TokenStage::filled).isVisible());
        QCOMPARE(tabs->tabText(2), QStringLiteral("已打满"));
        tabs->setCurrentIndex(2);
        QVERIFY(filled.isVisible());
        QVERIFY(!board.view(TokenStage::fresh).isVisible());
        // One table whole within the tab: its last column is in sight.
        const int last = StageTableModel::count - 1;
        QVERIFY(filled.columnViewportPosition(last) + filled.columnWidth(last)
            <= filled.viewport()->width());
        QCOMPARE(names(*filled.model()), QStringLiteral("Echo"));

        board.resize(board.side_by_side_width() + 40, 700);
        QTRY_VERIFY(!board.shows_tabs());
        QVERIFY(!tabs->isVisible());
        for (TokenStage stage : { TokenStage::fresh, TokenStage::filling, TokenStage::filled })
            QVERIFY(board.view(stage).isVisible());
    }

    // The progress text keeps 4.5:1 against what it lies on, on the fill
    // and beside it, under both palettes: measured from the painted cell.
    void the_progress_text_reads_on_its_bar_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void the_progress_text_reads_on_its_bar()
    {
        QFETCH(bool, dark);
        set_dark_theme(dark);
        Fixture f;
        StageBoard board(f.store, f.clock);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        const auto cell_image = [&](TokenStage stage, QRect& bar) {
            QTableView& view = board.view(stage);
            const QRect cell = view.visualRect(view.model()->index(0, StageTableModel::progress));
            // The bar inside its one-pixel frame.
            bar = QRect(QPoint(0, 0), cell.size()).adjusted(3, 4, -4, -5);
            return view.viewport()->grab(cell).toImage();
        };
        QRect bar;
        const QImage filled = cell_image(TokenStage::filled, bar);  // Echo, 100%
        const double on_fill = text_contrast(filled, bar);
        const QImage part = cell_image(TokenStage::fresh, bar);  // Gamma, 30%
        const QRect beside = bar.adjusted(bar.width() / 2, 0, 0, 0);
        const double on_base = text_contrast(part, beside);
        set_dark_theme(false);
        QVERIFY2(on_fill >= 4.5, qPrintable(QString::number(on_fill)));
        QVERIFY2(on_base >= 4.5, qPrintable(QString::number(on_base)));
    }
};

QTEST_MAIN(StageBoardTest)
#include "tst_stage_board.moc"
