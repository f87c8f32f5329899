// The lifecycle board reached from the ranking header's menu and every
// row's menu: one board, following every refresh of the window. Beside it
// the window's own switches that came with it, both off at start:
// 悬停时暂停刷新 for the two tables and 深色主题 for the whole application.

#include <memory>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "app/window_harness.h"
#include "rule_alerts.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/app_theme.h"
#include "views/hover_hold.h"
#include "views/new_token_table.h"
#include "views/pointer_events.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

using monitor::test::point_at;

std::unique_ptr<TokenMonitor> make_window()
{
    return test::open_test_window();
}

QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

json token(const char* address, const char* name, int holders)
{
    return test::passing_token(
        address, { { "name", name }, { "holders", holders }, { "liquidity", 3000 } });
}

QStringList names(const QTableWidget& table)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts << table.item(row, 0)->text();
    return texts;
}

const QString NEW_TOKENS_TITLE = QStringLiteral("全局新币 (点击名称跳转)");
const QString RANKING_TITLE = QStringLiteral("独家潜力币排行榜 (点击名称跳转)");
const QString HELD = QStringLiteral("  ⏸ 已暂停");

}  // namespace

class BoardWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_header_menu_opens_one_board_that_follows_the_refresh()
    {
        auto window = make_window();
        QAction* open = entry(window->rule_alerts().header_menu(), QStringLiteral("代币阶段看板"));
        QVERIFY(open);
        open->trigger();
        open->trigger();
        const auto boards = window->findChildren<StageBoard*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(boards.size(), 1);
        StageBoard* board = boards.front();
        QVERIFY(board->isWindow());
        QVERIFY(board->isVisible());
        QCOMPARE(board->windowTitle(), QStringLiteral("代币阶段看板"));

        window->handle_new_tokens(json::array(
            { { { "contractAddress", "0xabc" }, { "name", "Fresh" }, { "progress", 0.2 } } }));
        StageTableModel& fresh = board->model(TokenStage::fresh);
        QCOMPARE(fresh.rowCount(), 0);
        window->update_display();
        QCOMPARE(fresh.rowCount(), 1);
        QCOMPARE(fresh.address_at(0), QStringLiteral("0xabc"));
    }

    void every_row_menu_opens_the_board_data()
    {
        QTest::addColumn<bool>("ranking");
        QTest::newRow("new tokens") << false;
        QTest::newRow("ranking") << true;
    }

    void every_row_menu_opens_the_board()
    {
        QFETCH(bool, ranking);
        auto window = make_window();
        window->handle_new_tokens(json::array({ token("0xabc", "Alpha", 51) }));
        window->update_display();
        window->show();
        QTableWidget* table = ranking ? static_cast<QTableWidget*>(window->right_table())
                                      : static_cast<QTableWidget*>(window->left_table());
        QVERIFY(QTest::qWaitForWindowExposed(table));
        const QPoint at = table->visualRect(table->model()->index(0, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* open = entry(*menu, QStringLiteral("代币阶段看板"));
        QVERIFY(open);
        open->trigger();
        menu->close();
        QCOMPARE(window->findChildren<StageBoard*>(Qt::FindDirectChildrenOnly).size(), 1);
    }

    void hover_pause_holds_both_tables_only_once_switched_on()
    {
        auto window = make_window();
        QAction* hover_pause = window->rule_alerts().actions().hover_pause;
        QVERIFY(entry(window->rule_alerts().header_menu(), QStringLiteral("悬停时暂停刷新")));
        QVERIFY(!hover_pause->isChecked());
        window->handle_new_tokens(json::array({ token("0x01", "Alpha", 51) }));
        window->update_display();

        // Off: the pointer over a table changes nothing.
        point_at(*window->left_table(), true);
        point_at(*window->right_table(), true);
        QCOMPARE(window->new_tokens_title()->text(), NEW_TOKENS_TITLE);
        QCOMPARE(window->ranking_title()->text(), RANKING_TITLE);
        window->handle_new_tokens(json::array({ token("0x02", "Beta", 201) }));
        window->update_display();
        QCOMPARE(names(*window->left_table()),
            QStringList({ QStringLiteral("Beta"), QStringLiteral("Alpha") }));
        point_at(*window->left_table(), false);
        point_at(*window->right_table(), false);

        hover_pause->setChecked(true);
        point_at(*window->left_table(), true);
        QCOMPARE(window->new_tokens_title()->text(), NEW_TOKENS_TITLE + HELD);
        QCOMPARE(window->ranking_title()->text(), RANKING_TITLE);
        point_at(*window->right_table(), true);
        QCOMPARE(window->ranking_title()->text(), RANKING_TITLE + HELD);
        window->handle_new_tokens(json::array({ token("0x03", "Gamma", 1001) }));
        window->update_display();
        // The held rows stay; the newcomer fills the row below them.
        const QStringList held { QStringLiteral("Beta"), QStringLiteral("Alpha"),
            QStringLiteral("Gamma") };
        QCOMPARE(names(*window->left_table()), held);
        QCOMPARE(names(*window->right_table()), held);

        // The filter the trader switches on shows at once, and says both.
        window->rule_alerts().actions().filter->setChecked(true);
        QCOMPARE(
            window->ranking_title()->text(), RANKING_TITLE + QStringLiteral(" · 已筛选") + HELD);
        QCOMPARE(names(*window->right_table()).first(), QStringLiteral("Gamma"));
        QCOMPARE(names(*window->left_table()), held);

        // Leaving redraws at once.
        point_at(*window->left_table(), false);
        QCOMPARE(window->new_tokens_title()->text(), NEW_TOKENS_TITLE);
        QCOMPARE(names(*window->left_table()).first(), QStringLiteral("Gamma"));
        hover_pause->setChecked(false);
        QCOMPARE(window->ranking_title()->text(), RANKING_TITLE + QStringLiteral(" · 已筛选"));
    }

    void the_dark_theme_switch_colours_the_whole_application()
    {
        const QPalette before = QApplication::palette();
        auto window = make_window();
        QAction* dark = window->rule_alerts().actions().dark_theme;
        QVERIFY(entry(window->rule_alerts().header_menu(), QStringLiteral("深色主题")));
        QVERIFY(!dark->isChecked());
        QCOMPARE(QApplication::palette(), before);
        dark->setChecked(true);
        QCOMPARE(QApplication::palette().color(QPalette::Window),
            dark_palette().color(QPalette::Window));
        QTRY_COMPARE(window->palette().color(QPalette::Base), dark_palette().color(QPalette::Base));
        window->rule_alerts().actions().stage_board->trigger();
        auto* board = window->findChild<StageBoard*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(board);
        QTRY_COMPARE(
            board->palette().color(QPalette::Window), dark_palette().color(QPalette::Window));
        dark->setChecked(false);
        QCOMPARE(QApplication::palette(), before);
    }
};

QTEST_MAIN(BoardWiringTest)
#include "tst_board_wiring.moc"
