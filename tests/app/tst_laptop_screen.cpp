// Every window on a 1280x720 laptop screen: it opens within the screen's
// available area and shrinks to 1260x680 with its controls still reachable.

#include <memory>

#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "token_monitor.h"
#include "unreachable_stream.h"
#include "views/alert_record_window.h"
#include "views/column_choice.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/screen_fit.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"
#include "views/token_detail_charts.h"
#include "views/token_detail_window.h"
#include "views/watchlist_window.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

const std::string ADDRESS = "0x1234567890abcdef1234567890abcdef12345678";

std::unique_ptr<TokenMonitor> make_window()
{
    MonitorOptions options;
    options.clock = std::make_shared<ManualClock>(1'700'000'000.0);
    options.stream = test::unreachable_stream();
    options.print = [](const QString&) {};
    auto window = std::make_unique<TokenMonitor>(std::move(options));
    window->handle_new_tokens(json::array({ { { "contractAddress", ADDRESS },
        { "name", "A rather long token name that would widen a column" },
        { "symbol", "LONGSYMBOL" }, { "exclusive", 1 }, { "progress", 0.5 }, { "holders", 600 },
        { "liquidity", 5000 } } }));
    window->update_display();
    return window;
}

enum class Shown { main_window, board, detail, alert_record, watchlist };

QWidget* open(TokenMonitor& window, Shown shown)
{
    switch (shown) {
    case Shown::main_window:
        window.showMaximized();
        return &window;
    case Shown::board:
        window.show_stage_board();
        return window.findChild<StageBoard*>();
    case Shown::watchlist:
        window.show_watchlist();
        return window.findChild<WatchlistWindow*>();
    case Shown::alert_record:
        window.show_alert_record();
        return window.findChild<AlertRecordWindow*>();
    case Shown::detail:
        window.show_token_detail(window.store().all_tokens_pool().at(ADDRESS));
        return window.findChild<TokenDetailWindow*>();
    }
    return nullptr;
}

bool within(const QRect& inner, const QRect& outer)
{
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

QString text_of(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

}  // namespace

Q_DECLARE_METATYPE(Shown)

class LaptopScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720));
    }

    void each_window_fits_and_shrinks_data()
    {
        QTest::addColumn<Shown>("shown");
        QTest::newRow("main window") << Shown::main_window;
        QTest::newRow("board") << Shown::board;
        QTest::newRow("detail window") << Shown::detail;
        QTest::newRow("alert record") << Shown::alert_record;
        QTest::newRow("watchlist") << Shown::watchlist;
    }

    void each_window_fits_and_shrinks()
    {
        QFETCH(Shown, shown);
        auto window = make_window();
        QWidget* opened = open(*window, shown);
        QVERIFY(opened);
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        const QRect available = opened->screen()->availableGeometry();
        QVERIFY2(within(opened->frameGeometry(), available),
            qPrintable(
                text_of(opened->frameGeometry()) + QStringLiteral(" on ") + text_of(available)));

        const QSize least = opened->minimumSizeHint().expandedTo(opened->minimumSize());
        QVERIFY2(least.width() <= LEAST_WINDOW_SIZE.width()
                && least.height() <= LEAST_WINDOW_SIZE.height(),
            qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        opened->setWindowState(Qt::WindowNoState);
        opened->resize(LEAST_WINDOW_SIZE);
        QTRY_COMPARE(opened->size(), LEAST_WINDOW_SIZE);
    }

    // On the laptop the board shows one column at a time, each table whole
    // in its tab, a long name cut rather than widening its column.
    void the_board_shows_each_table_whole_in_a_tab()
    {
        auto window = make_window();
        auto* board = static_cast<StageBoard*>(open(*window, Shown::board));
        QVERIFY(QTest::qWaitForWindowExposed(board));
        board->resize(LEAST_WINDOW_SIZE);
        QTRY_VERIFY(board->shows_tabs());
        auto* tabs = board->findChild<QTabWidget*>();
        QVERIFY(tabs);
        for (int index = 0; index < tabs->count(); ++index) {
            tabs->setCurrentIndex(index);
            const QTableView& view = board->view(static_cast<TokenStage>(index));
            QVERIFY(view.isVisible());
            const int last = StageTableModel::count - 1;
            QTRY_VERIFY2(view.columnViewportPosition(last) + view.columnWidth(last)
                    <= view.viewport()->width(),
                qPrintable(
                    QString::number(view.columnViewportPosition(last) + view.columnWidth(last))
                    + QStringLiteral(" in ") + QString::number(view.viewport()->width())));
        }
        QCOMPARE(board->view(TokenStage::fresh).columnWidth(StageTableModel::name), 110);
    }

    // The detail window's charts scroll: the last one can be brought into sight.
    void the_detail_window_scrolls_to_its_last_chart()
    {
        auto window = make_window();
        QWidget* detail = open(*window, Shown::detail);
        QVERIFY(QTest::qWaitForWindowExposed(detail));
        detail->resize(LEAST_WINDOW_SIZE);
        QTRY_COMPARE(detail->size(), LEAST_WINDOW_SIZE);
        auto* area = detail->findChild<QScrollArea*>();
        QVERIFY(area);
        auto* charts = detail->findChild<TokenDetailCharts*>();
        QVERIFY(charts->views().back()->height() >= charts->views().back()->minimumHeight());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        const QRect last(charts->views().back()->mapTo(area->viewport(), QPoint(0, 0)),
            charts->views().back()->size());
        QVERIFY2(area->viewport()->rect().contains(last.bottomLeft()),
            qPrintable(text_of(last) + QStringLiteral(" in ") + text_of(area->viewport()->rect())));
    }

    // With the columns a trader on a laptop hides, neither table scrolls
    // sideways and the new tokens' address cell shows its 复制 whole.
    void with_columns_hidden_nothing_scrolls_sideways()
    {
        auto window = make_window();
        window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        RankingTable& ranking = *window->right_table();
        QTRY_VERIFY(ranking.horizontalScrollBar()->maximum() > 0);  // all shown: it does
        for (const int column : { RankingTable::COLUMN_COUNT_SELL, RankingTable::COLUMN_SOCIALS,
                 RankingTable::COLUMN_COUNT_BUY, RankingTable::COLUMN_TOP10,
                 RankingTable::COLUMN_PROGRESS })
            ranking.column_choice().set_shown(column, false);
        NewTokenTable& new_tokens = *window->left_table();
        new_tokens.column_choice().set_shown(NewTokenTable::COLUMN_CREATED, false);
        QTRY_COMPARE(ranking.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(new_tokens.horizontalScrollBar()->maximum(), 0);
        QWidget* cell = new_tokens.cellWidget(0, NewTokenTable::COLUMN_ADDRESS);
        auto* copy = cell->findChild<QPushButton*>();
        QVERIFY(copy);
        const QRect button(copy->mapTo(new_tokens.viewport(), QPoint(0, 0)), copy->size());
        QTRY_VERIFY(new_tokens.viewport()->rect().contains(button));
        QVERIFY(cell->rect().contains(QRect(copy->pos(), copy->size())));
    }
};

QTEST_MAIN(LaptopScreenTest)
#include "tst_laptop_screen.moc"
