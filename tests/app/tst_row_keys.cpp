// The keys a trader presses: Ctrl+C on a selected row of each table copies
// that row's full contract address, Enter opens its detail window, and Esc
// and Ctrl+W close the board and a detail window, never the main window.

#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "token_monitor.h"
#include "unreachable_stream.h"
#include "views/alert_record_window.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"
#include "views/token_detail_window.h"
#include "views/watchlist_window.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

const std::string LOW = "0x1111111111111111111111111111111111111111";
const std::string HIGH = "0x2222222222222222222222222222222222222222";

json scored_token(const std::string& address, int holders)
{
    return { { "contractAddress", address }, { "name", "Token " + address.substr(2, 4) },
        { "symbol", "TK" }, { "exclusive", 1 }, { "progress", 0.1 }, { "holders", holders },
        { "liquidity", 5000 } };
}

// LOW then HIGH announced: row 0 is HIGH in every table (newest first,
// best first, newest entry first), row 1 LOW.
std::unique_ptr<TokenMonitor> make_window()
{
    MonitorOptions options;
    options.clock = std::make_shared<ManualClock>(1'700'000'000.0);
    options.stream = test::unreachable_stream();
    options.print = [](const QString&) {};
    auto window = std::make_unique<TokenMonitor>(std::move(options));
    window->handle_new_tokens(json::array({ scored_token(LOW, 100) }));
    window->handle_new_tokens(json::array({ scored_token(HIGH, 600) }));
    window->update_display();
    return window;
}

enum class Table { new_tokens, ranking, board };

QAbstractItemView* shown_table(TokenMonitor& window, Table table)
{
    switch (table) {
    case Table::new_tokens:
        return window.left_table();
    case Table::ranking:
        return window.right_table();
    case Table::board:
        window.show_stage_board();
        return &window.findChild<StageBoard*>()->view(TokenStage::fresh);
    }
    return nullptr;
}

QStringList open_details(const TokenMonitor& window)
{
    QStringList addresses;
    for (const TokenDetailWindow* detail : window.findChildren<TokenDetailWindow*>())
        addresses << detail->address();
    return addresses;
}

}  // namespace

Q_DECLARE_METATYPE(Table)

class RowKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keys_on_a_selected_row_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("address");
        const std::pair<Table, const char*> tables[] = { { Table::new_tokens, "new tokens" },
            { Table::ranking, "ranking" }, { Table::board, "board" } };
        for (const auto& [table, name] : tables) {
            QTest::addRow("%s, row 0", name) << table << 0 << QString::fromStdString(HIGH);
            QTest::addRow("%s, row 1", name) << table << 1 << QString::fromStdString(LOW);
        }
    }

    // The row's address, whatever cell of the row is current (Qt's own copy
    // would take the cell's text).
    void keys_on_a_selected_row()
    {
        QFETCH(Table, table);
        QFETCH(int, row);
        QFETCH(QString, address);
        auto window = make_window();
        window->show();
        QAbstractItemView* view = shown_table(*window, table);
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        view->window()->activateWindow();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 1));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QVERIFY(window->status_label()->text().startsWith(QStringLiteral("合约地址已复制: ")));
        QVERIFY(open_details(*window).isEmpty());

        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(open_details(*window), QStringList { address });
        // Enter from the keypad too; the window open is raised, not doubled.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(open_details(*window), QStringList { address });
    }

    // A column without rows (nothing has filled yet) has no row to take.
    void an_empty_table_copies_nothing()
    {
        auto window = make_window();
        window->show_stage_board();
        QTableView& view = window->findChild<StageBoard*>()->view(TokenStage::filled);
        QVERIFY(QTest::qWaitForWindowExposed(view.window()));
        QCOMPARE(view.model()->rowCount(), 0);
        view.setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(open_details(*window).isEmpty());
    }

    void close_keys_data()
    {
        QTest::addColumn<QString>("tool_window");
        QTest::addColumn<QKeyCombination>("keys");
        for (const char* tool : { "board", "detail", "alert record", "watchlist" }) {
            QTest::addRow("%s, Esc", tool)
                << QString::fromUtf8(tool) << QKeyCombination(Qt::Key_Escape);
            QTest::addRow("%s, Ctrl+W", tool)
                << QString::fromUtf8(tool) << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
        }
    }

    void close_keys()
    {
        QFETCH(QString, tool_window);
        QFETCH(QKeyCombination, keys);
        auto window = make_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QPointer<QWidget> tool;
        if (tool_window == QStringLiteral("board")) {
            window->show_stage_board();
            tool = window->findChild<StageBoard*>();
        } else if (tool_window == QStringLiteral("watchlist")) {
            window->show_watchlist();
            tool = window->findChild<WatchlistWindow*>();
        } else if (tool_window == QStringLiteral("alert record")) {
            window->show_alert_record();
            tool = window->findChild<AlertRecordWindow*>();
        } else {
            window->show_token_detail(window->store().all_tokens_pool().at(HIGH));
            tool = window->findChild<TokenDetailWindow*>();
        }
        QVERIFY(tool);
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        tool->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tool));
        QTest::keyClick(tool->focusWidget() ? tool->focusWidget() : tool.data(), keys.key(),
            keys.keyboardModifiers());
        QTRY_VERIFY(!tool || !tool->isVisible());
        QVERIFY(window->isVisible());
    }

    // The main window keeps Esc for its own controls: it never closes on it.
    void esc_leaves_the_main_window_open()
    {
        auto window = make_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(RowKeysTest)
#include "tst_row_keys.moc"
