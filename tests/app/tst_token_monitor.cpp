// The window frame: construction, status line, refresh tick, store wiring
// and the close handler.

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "app/window_harness.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

// The lasting text that one test must not see after a failure, and that another must still see
// after a cleanup that removed nothing.
const QString CONNECTED = QStringLiteral("✅ 已连接");

struct Harness : test::WindowHarness {

    explicit Harness(std::size_t max_pool_tokens = MAX_POOL_TOKENS)
    {
        open([&](MonitorOptions& options) { options.max_pool_tokens = max_pool_tokens; });
    }
};

// Gives an empty string for a null item or a widget that is not a label, so a changed layout shows
// up as a failed text comparison rather than a crash.
QString label_text(QLayoutItem* item)
{
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

json scoring_token(const std::string& address)
{
    return test::passing_token(address,
        { { "name", "Scored" }, { "holders", 100 }, { "liquidity", 5000 }, { "createTime", 0 } });
}

}  // namespace

class TokenMonitorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks the layout tree by index, so the order of the items is checked along with their texts.
    // Each cast is verified before its result is used, because a wrong layout type gives a null
    // pointer.
    void builds_the_window_frame()
    {
        Harness h;
        TokenMonitor& w = *h.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Korvanebsc打狗监控 v1.2 - 无交易版"));
        QVERIFY(w.isWindow());

        auto* main_layout = qobject_cast<QVBoxLayout*>(w.layout());
        QVERIFY(main_layout);
        QCOMPARE(main_layout->count(), 3);

        auto* controls = qobject_cast<QHBoxLayout*>(main_layout->itemAt(0)->layout());
        QVERIFY(controls);
        QCOMPARE(controls->count(), 7);
        QCOMPARE(label_text(controls->itemAt(0)), QStringLiteral("登录账号: (预留)"));
        QCOMPARE(label_text(controls->itemAt(1)), QStringLiteral("交易面板: (预留)"));
        // The spacer is the item with stretch 1, so it takes up the spare width and pushes the
        // search controls to the right.
        QVERIFY(controls->itemAt(2)->spacerItem());
        QCOMPARE(controls->stretch(2), 1);
        QCOMPARE(label_text(controls->itemAt(3)), QStringLiteral("查找合约:"));
        QCOMPARE(controls->itemAt(4)->widget(), w.search_input());
        QCOMPARE(w.search_input()->placeholderText(), QStringLiteral("输入合约地址..."));
        QCOMPARE(w.search_input()->minimumWidth(), 300);
        QCOMPARE(w.search_input()->maximumWidth(), 300);
        QCOMPARE(controls->itemAt(5)->widget(), w.search_button());
        QCOMPARE(w.search_button()->text(), QStringLiteral("查找"));
        QCOMPARE(controls->itemAt(6)->widget(), w.clear_search_button());
        QCOMPARE(w.clear_search_button()->text(), QStringLiteral("清除"));

        auto* tables = qobject_cast<QHBoxLayout*>(main_layout->itemAt(1)->layout());
        QVERIFY(tables);
        QCOMPARE(tables->count(), 2);
        QCOMPARE(tables->stretch(0), 1);
        QCOMPARE(tables->stretch(1), 2);
        // Pairs each title with its table, so that the loop also catches two tables swapped under
        // the right titles.
        const struct {
            const char* title;
            QWidget* table;
        } columns[] = { { "全局新币 (点击名称跳转)", w.left_table() },
            { "独家潜力币排行榜 (点击名称跳转)", w.right_table() } };
        for (int i = 0; i < 2; ++i) {
            auto* column = qobject_cast<QVBoxLayout*>(tables->itemAt(i)->layout());
            QVERIFY(column);
            auto* title = qobject_cast<QLabel*>(column->itemAt(0)->widget());
            QVERIFY(title);
            QCOMPARE(title->text(), QString::fromUtf8(columns[i].title));
            QCOMPARE(title->alignment(), Qt::Alignment(Qt::AlignCenter));
            QCOMPARE(column->itemAt(1)->widget(), columns[i].table);
        }

        QCOMPARE(main_layout->itemAt(2)->widget(), w.status_label());
        QCOMPARE(w.status_label()->text(), QStringLiteral("正在初始化..."));
    }

    // The intervals are in milliseconds: cleanup runs every five minutes and the display refreshes
    // every second. Constructing the window must not connect; the client stays in Created until
    // start_websocket_task() is called.
    void starts_both_timers_and_leaves_the_client_idle()
    {
        Harness h;
        QVERIFY(h.window->cleanup_timer()->isActive());
        QCOMPARE(h.window->cleanup_timer()->interval(), 300000);
        QVERIFY(h.window->gui_refresh_timer()->isActive());
        QCOMPARE(h.window->gui_refresh_timer()->interval(), 1000);
        QCOMPARE(h.window->ws_client().state(), WebSocketClient::State::Created);
    }

    void shows_the_window_maximised_at_full_screen_width()
    {
        Harness h;
        h.window->showMaximized();
        // The widths are only meaningful once the window system has shown the window and the
        // layout has run, so the ratio is read after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QVERIFY(h.window->isMaximized());
        // 1:2 split of the tables row.
        const double ratio
            = double(h.window->right_table()->width()) / h.window->left_table()->width();
        // Spacing and rounding keep the ratio from being exactly 2, hence the band from 1.8 to
        // 2.2.
        QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(QString::number(ratio)));
    }

    // A temporary text gives way to the last lasting text, never to a
    // connection claim, and only the newest temporary text's timer counts.
    void temporary_text_restores_the_lasting_text()
    {
        Harness h;
        QLabel* status = h.window->status_label();

        h.window->show_temp_status(QStringLiteral("合约地址已复制: 0x1234...abcd"), 50);
        QCOMPARE(status->text(), QStringLiteral("合约地址已复制: 0x1234...abcd"));
        // QTRY_COMPARE keeps the event loop turning until the text matches or its own time runs
        // out, which lets the 50 ms timer fire.
        QTRY_COMPARE(status->text(), QStringLiteral("正在初始化..."));

        const QString failure = QStringLiteral("❌ 连接断开: Connection refused, 5秒后重试...");
        // The lasting text is now a failure. If the end of a temporary text put back a fixed text,
        // or the first one, this would show it.
        h.window->update_status_bar(failure);
        h.window->show_temp_status(QStringLiteral("已清除查找结果"), 50);
        QTRY_COMPARE(status->text(), failure);
        QVERIFY(status->text() != CONNECTED);
    }

    // The client's events reach the status line in the window's words, with
    // the pause the client was given (50 ms here) as the retry figure.
    void stream_events_are_worded_on_the_status_line()
    {
        Harness h;
        QLabel* status = h.window->status_label();
        h.window->start_websocket_task();
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("❌ 连接断开: ")));
        // 50 ms divided by 1000 is 0.05, so the figure comes from the configured pause and not
        // from a constant.
        QVERIFY2(status->text().endsWith(QStringLiteral(", 0.05秒后重试...")),
            qPrintable(status->text()));
        // The reason between the fixed start and end depends on the socket's error text, so just
        // the part that names the refusal is looked for.
        QVERIFY2(status->text().contains(QStringLiteral("Connection refused")),
            qPrintable(status->text()));
    }

    void newer_temporary_text_is_not_cut_short_by_an_older_timer()
    {
        Harness h;
        QLabel* status = h.window->status_label();
        h.window->show_temp_status(QStringLiteral("first"), 100);
        // Both timers are now pending, at 100 ms and 2000 ms. After the 300 ms wait the first has
        // run out, and its handler must leave the second text alone.
        h.window->show_temp_status(QStringLiteral("second"), 2000);
        QTest::qWait(300);  // past the first text's duration
        QCOMPARE(status->text(), QStringLiteral("second"));
        QTRY_COMPARE(status->text(), QStringLiteral("正在初始化..."));
    }

    void lasting_text_written_during_a_temporary_text_is_put_back()
    {
        Harness h;
        QLabel* status = h.window->status_label();
        h.window->show_temp_status(QStringLiteral("temporary"), 50);
        // A lasting text shows at once, even while a temporary one is up, and also becomes the
        // text to return to.
        h.window->update_status_bar(QStringLiteral("正在连接..."));
        QCOMPARE(status->text(), QStringLiteral("正在连接..."));
        // The temporary text's end writes once more; waiting for that write
        // rather than for a time holds on a busy machine too.
        QSignalSpy writes(h.window.get(), &TokenMonitor::status_text_changed);
        // The spy is made after both direct writes and before the event loop runs again, so the
        // single write it counts is the one made by the timer.
        QTRY_COMPARE(writes.size(), 1);
        QCOMPARE(writes.at(0).at(0).toString(), QStringLiteral("正在连接..."));
        QCOMPARE(status->text(), QStringLiteral("正在连接..."));
    }

    // One unreadable value per table: one line per tick, and both tables
    // still drawn to the end.
    void refresh_reports_the_first_unreadable_value_once_per_tick()
    {
        Harness h;
        json broken_time = scoring_token("0xaaaa");
        // A null is a member that is present but cannot be read as a number, which is a different
        // case from a missing member.
        broken_time["createTime"] = nullptr;
        json broken_price = scoring_token("0xbbbb");
        broken_price["price"] = nullptr;
        h.window->handle_new_tokens(json::array({ broken_time, broken_price }));
        // Both tokens must have been accepted, or the refresh below would have nothing unreadable
        // to meet.
        QCOMPARE(h.window->store().right_table_candidates().size(), std::size_t(2));

        h.window->update_display();
        // Two values are unreadable, yet one line is printed: later errors of the same tick are
        // not reported.
        QCOMPARE(h.printed.size(), 1);
        QVERIFY2(h.printed[0].startsWith(QStringLiteral("ERROR: UI刷新时发生错误: ")),
            qPrintable(h.printed[0]));
        // Two rows in each table show that an unreadable value did not end the drawing early.
        QCOMPARE(h.window->left_table()->rowCount(), 2);
        QCOMPARE(h.window->right_table()->rowCount(), 2);

        h.window->update_display();
        // The count goes from 1 to 2, so the limit holds for one tick and is not remembered across
        // ticks.
        QCOMPARE(h.printed.size(), 2);
    }

    void failed_batch_elements_are_reported_and_the_rest_is_taken()
    {
        Harness h;
        json bad_share = scoring_token("0xbad");
        bad_share["holdersTop10Percent"] = nullptr;
        // The batch holds a token with a null share, an element that is not an object, and a good
        // token last. Two lines for three elements show that a failure skips its own element
        // without stopping the loop.
        h.window->handle_new_tokens(json::array({ bad_share, 42, scoring_token("0xgood") }));
        QCOMPARE(h.printed.size(), 2);
        for (const QString& line : h.printed)
            QVERIFY2(line.startsWith(QStringLiteral("Caught exception: ")), qPrintable(line));
        QVERIFY(h.window->store().right_table_candidates().contains("0xgood"));
        QVERIFY(!h.window->store().right_table_candidates().contains("0xbad"));
    }

    // Updates fill the token pool but do not count as new arrivals, so the list of new tokens
    // stays empty.
    void update_batch_reaches_the_store()
    {
        Harness h;
        h.window->handle_update_tokens(json::array({ scoring_token("0xupd") }));
        QVERIFY(h.window->store().all_tokens_pool().contains("0xupd"));
        QVERIFY(h.window->store().new_tokens_list().empty());
        QVERIFY(h.printed.isEmpty());
    }

    // A finished token, with progress 1, goes once its age is above 1800. At exactly 1800 it is
    // kept; at 1800.5 both finished tokens go, while the unfinished one of the same age stays.
    void cleanup_reports_only_what_it_removed()
    {
        Harness h;
        json finished = scoring_token("0xdone1");
        finished["progress"] = 1;
        json finished2 = finished;
        finished2["contractAddress"] = "0xdone2";
        h.window->handle_new_tokens(json::array({ finished, finished2, scoring_token("0xlive") }));

        h.window->update_status_bar(QStringLiteral("✅ 已连接"));
        h.clock->advance(1800);
        h.window->cleanup_token_pool();
        // A cleanup that removes nothing must leave the status line as it was, with no message
        // about 0 tokens.
        QCOMPARE(h.window->status_label()->text(), CONNECTED);

        h.clock->advance(0.5);
        h.window->cleanup_token_pool();
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("内存已清理，移除 2 个旧代币"));
        QCOMPARE(h.window->store().all_tokens_pool().size(), std::size_t(1));
    }

    // With a ceiling of 1, the three tokens are 1802, 1801 and 1800 old at cleanup. The finished
    // one goes by age; of the two left, the one updated longer ago goes to meet the ceiling, and
    // the message gives the sum of 2.
    void cleanup_reports_expired_and_ceiling_removals_together()
    {
        Harness h(1);
        // Makes a batch of one token with just an address and a progress, so it lacks the fields a
        // ranked token has and has no place in the ranking to keep it in the pool.
        const auto unranked = [](const std::string& address, double progress) {
            return json::array({ { { "contractAddress", address }, { "progress", progress } } });
        };
        h.window->handle_update_tokens(unranked("0xdone", 1));
        h.clock->advance(1);
        h.window->handle_update_tokens(unranked("0xidle", 0.5));
        h.clock->advance(1);
        h.window->handle_update_tokens(unranked("0xbusy", 0.5));

        h.clock->advance(1800);
        h.window->cleanup_token_pool();
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("内存已清理，移除 2 个旧代币"));
        QCOMPARE(h.window->store().all_tokens_pool().size(), std::size_t(1));
        QVERIFY(h.window->store().all_tokens_pool().contains("0xbusy"));
    }

    // A large cleanup gives the event loop back between its slices; a token
    // updated meanwhile stays, and the count shows once, at the end.
    void cleanup_runs_in_slices_and_reports_once()
    {
        Harness h;
        const std::size_t tokens = 2 * CLEANUP_SLICE_TOKENS + 7;
        json finished = json::array();
        for (std::size_t i = 0; i < tokens; ++i)
            finished.push_back(
                { { "contractAddress", "0xf" + std::to_string(10000 + i) }, { "progress", 1 } });
        h.window->handle_update_tokens(finished);
        h.window->update_status_bar(QStringLiteral("✅ 已连接"));

        h.clock->advance(1801);
        h.window->cleanup_token_pool();
        QCOMPARE(h.window->store().all_tokens_pool().size(), tokens - CLEANUP_SLICE_TOKENS);
        QCOMPARE(h.window->status_label()->text(), CONNECTED);
        h.window->handle_update_tokens(json::array({ finished.back() }));
        h.window->cleanup_token_pool();  // one under way: not begun again

        QTRY_COMPARE(h.window->status_label()->text(),
            QStringLiteral("内存已清理，移除 %1 个旧代币").arg(tokens - 1));
        QCOMPARE(h.window->store().all_tokens_pool().size(), std::size_t(1));
        QVERIFY(h.window->store().all_tokens_pool().contains(
            finished.back()["contractAddress"].get<std::string>()));
    }

    void close_shuts_down_in_order_data()
    {
        // The line about cancelling is expected only when a task was started, so both paths
        // compare the whole list of printed lines.
        QTest::addColumn<bool>("start_client");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("client running")
            << true
            << QStringList { QStringLiteral("Close event triggered. Shutting down..."),
                   QStringLiteral("Cancelling background task...") };
        QTest::newRow("client never started")
            << false << QStringList { QStringLiteral("Close event triggered. Shutting down...") };
    }

    void close_shuts_down_in_order()
    {
        QFETCH(bool, start_client);
        QFETCH(QStringList, expected);
        Harness h;
        h.window->show();
        if (start_client)
            h.window->start_websocket_task();
        // close() returns true when the close event was accepted, so shutting down does not veto
        // the close.
        QVERIFY(h.window->close());
        QCOMPARE(h.printed, expected);
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("正在关闭..."));
        QVERIFY(!h.window->cleanup_timer()->isActive());
        QVERIFY(!h.window->gui_refresh_timer()->isActive());
        QVERIFY(!h.window->ws_client().running());

        // Closing asks the client to stop, and this call then waits for it with a limit of 2000.
        h.window->finish_websocket_task(2000);
        // A client that was never started has no run to finish, so is_finished() is required of
        // the started one only.
        QVERIFY(h.window->ws_client().is_finished() || !start_client);
        // Events the client raises while it ends must not overwrite the closing text.
        QCOMPARE(h.window->status_label()->text(), QStringLiteral("正在关闭..."));
    }
};

// The tests create widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(TokenMonitorTest)
#include "tst_token_monitor.moc"
