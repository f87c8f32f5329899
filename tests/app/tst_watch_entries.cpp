// 加入自选 / 移出自选 where the lists have no row menu of the window's own
// tables: the board's rows and the detail window's button. Each names what
// it will do for its own token, does it for that token only, and the detail
// window's button follows a change made anywhere else at once.

#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include "app/window_harness.h"
#include "rule_alerts.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"
#include "views/token_detail_window.h"
#include "views/token_row_action.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

const std::string ALPHA = "0x1111111111111111111111111111111111111111";
const std::string BETA = "0x2222222222222222222222222222222222222222";
const QString WATCH = QStringLiteral("加入自选");
const QString UNWATCH = QStringLiteral("移出自选");

enum class Entry { board_row, detail_button };

// Two fresh tokens on the board; only the one the entry is for may change.
struct Harness : test::WindowHarness {
    Harness()
    {
        open();
        window->handle_new_tokens(json::array({
            { { "contractAddress", ALPHA }, { "name", "Alpha" }, { "progress", 0.1 } },
            { { "contractAddress", BETA }, { "name", "Beta" }, { "progress", 0.2 } },
        }));
        window->update_display();
    }

    const Watchlist& watchlist() { return window->store().watchlist(); }

    StageBoard& board()
    {
        window->show_stage_board();
        auto* board = window->findChild<StageBoard*>(QString(), Qt::FindDirectChildrenOnly);
        board->refresh();
        return *board;
    }

    TokenDetailWindow& detail(const std::string& address)
    {
        window->show_token_detail(window->store().all_tokens_pool().at(address));
        for (auto* open : window->findChildren<TokenDetailWindow*>(Qt::FindDirectChildrenOnly)) {
            if (open->address() == QString::fromStdString(address))
                return *open;
        }
        qFatal("no detail window");
    }
};

// The board's row menu for `address`, popped up by a right click on its row.
QMenu* board_row_menu(StageBoard& board, const std::string& address)
{
    QTableView& view = board.view(TokenStage::fresh);
    const auto& sorted = static_cast<const QSortFilterProxyModel&>(*view.model());
    StageTableModel& model = board.model(TokenStage::fresh);
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.address_at(row) != QString::fromStdString(address))
            continue;
        const QModelIndex shown = sorted.mapFromSource(model.index(row, StageTableModel::symbol));
        const QPoint at = view.visualRect(shown).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    return nullptr;
}

QAction* watch_entry(const QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == WATCH || action->text() == UNWATCH)
            return action;
    }
    return nullptr;
}

// What the entry for `address` offers now, after it was used when `use`.
QString offered(Harness& h, Entry entry, const std::string& address, bool use)
{
    if (entry == Entry::detail_button) {
        QPushButton* button = h.detail(address).watch_button();
        if (!button->isEnabled())
            return QStringLiteral("(disabled)");
        const QString text = button->text();
        if (use)
            QTest::mouseClick(button, Qt::LeftButton);
        return text;
    }
    StageBoard& board = h.board();
    QMenu* menu = board_row_menu(board, address);
    if (!menu)
        return QStringLiteral("(no menu)");
    QAction* action = watch_entry(*menu);
    const QString text = action ? action->text() : QStringLiteral("(no entry)");
    if (action && action->isEnabled() && use)
        action->trigger();
    menu->close();
    return text;
}

}  // namespace

class WatchEntriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_entry_watches_and_unwatches_its_own_token_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::newRow("board row menu") << Entry::board_row;
        QTest::newRow("detail window") << Entry::detail_button;
    }

    void each_entry_watches_and_unwatches_its_own_token()
    {
        QFETCH(Entry, entry);
        Harness h;
        h.window->show();
        QCOMPARE(offered(h, entry, BETA, true), WATCH);
        QVERIFY(h.watchlist().contains(BETA));
        QVERIFY(!h.watchlist().contains(ALPHA));
        QCOMPARE(offered(h, entry, ALPHA, false), WATCH);

        QCOMPARE(offered(h, entry, BETA, true), UNWATCH);
        QVERIFY(!h.watchlist().contains(BETA));
        QVERIFY(h.watchlist().empty());
        QCOMPARE(offered(h, entry, BETA, false), WATCH);
    }

    // Watched from a row's menu while its detail window is open: the
    // window's button says so at once, and back again.
    void the_detail_button_follows_a_change_made_elsewhere()
    {
        Harness h;
        QPushButton& button = *h.detail(BETA).watch_button();
        QCOMPARE(button.text(), WATCH);
        TokenRowAction& shared = *h.rules().actions().watch_token;
        shared.prepare(QString::fromStdString(BETA));
        shared.trigger();
        QVERIFY(h.watchlist().contains(BETA));
        QCOMPARE(button.text(), UNWATCH);
        shared.prepare(QString::fromStdString(BETA));
        shared.trigger();
        QCOMPARE(button.text(), WATCH);
    }

    // A window kept open on a token the pool dropped cannot watch it: the
    // status line says so and nothing is watched.
    void a_token_gone_from_the_pool_is_not_watched()
    {
        Harness h;
        const std::string filled = "0x3333333333333333333333333333333333333333";
        h.window->handle_new_tokens(
            json::array({ { { "contractAddress", filled }, { "progress", 1 } } }));
        TokenDetailWindow& detail = h.detail(filled);
        h.clock->advance(1801);
        h.window->cleanup_token_pool();
        h.window->update_display();
        QVERIFY(detail.left_the_pool());
        QVERIFY(detail.watch_button()->isEnabled());
        QTest::mouseClick(detail.watch_button(), Qt::LeftButton);
        QVERIFY(h.watchlist().empty());
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("无法加入自选"));
        QCOMPARE(detail.watch_button()->text(), WATCH);
    }
};

QTEST_MAIN(WatchEntriesTest)
#include "tst_watch_entries.moc"
