// The lifecycle board reached from the ranking header's menu: one board,
// following every refresh of the window.

#include <memory>

#include <QAction>
#include <QMenu>
#include <QtTest>

#include "rule_alerts.h"
#include "token_monitor.h"
#include "unreachable_stream.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

using monitor::test::unreachable_stream;

std::unique_ptr<TokenMonitor> make_window()
{
    MonitorOptions options;
    options.clock = std::make_shared<ManualClock>(1'700'000'000.0);
    options.stream = unreachable_stream();
    options.print = [](const QString&) {};
    return std::make_unique<TokenMonitor>(std::move(options));
}

QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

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
};

QTEST_MAIN(BoardWiringTest)
#include "tst_board_wiring.moc"
