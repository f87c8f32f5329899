// A minimised window draws nothing, yet its store, rows and marks go on:
// restored, its tables show at once what a twin window fed the same market
// and shown all along shows (rows, flashes, price and buy marks).

#include <memory>

#include <QtTest>

#include "scored_tokens.h"
#include "token_monitor.h"
#include "unreachable_stream.h"
#include "views/colors.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"

using namespace monitor;
using json = nlohmann::json;
using monitor::test::numbered_address;
using monitor::test::scored_token;

namespace {

constexpr double T0 = 1'700'000'000.0;

class Twin {
public:
    Twin()
        : clock_(std::make_shared<ManualClock>(T0))
    {
        MonitorOptions options;
        options.clock = clock_;
        options.stream = monitor::test::unreachable_stream();
        options.print = [](const QString&) {};
        window_ = std::make_unique<TokenMonitor>(std::move(options));
        window_->gui_refresh_timer()->stop();
        window_->cleanup_timer()->stop();
        window_->resize(1300, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    TokenMonitor& window() { return *window_; }

    // The same second of market for both: new tokens, updates, the refresh.
    void second(const json& new_tokens, const json& updates)
    {
        clock_->advance(1);
        if (!new_tokens.empty())
            window_->handle_new_tokens(new_tokens);
        if (!updates.empty())
            window_->handle_update_tokens(updates);
        window_->update_display();
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<TokenMonitor> window_;
};

// Every cell's text, colours and the address cell's style, row by row.
QStringList cells_of(const QTableWidget& table)
{
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            const QWidget* widget = table.cellWidget(row, column);
            cells << QStringLiteral("%1,%2 %3 %4 %5 %6")
                         .arg(row)
                         .arg(column)
                         .arg(item ? item->text() : QString())
                         .arg(item ? item->background().color().name(QColor::HexArgb) : QString())
                         .arg(item ? item->foreground().color().name(QColor::HexArgb) : QString())
                         .arg(widget ? widget->styleSheet() : QString());
        }
    }
    return cells;
}

json announced(int first, int count)
{
    json batch = json::array();
    for (int n = first; n < first + count; ++n)
        batch.push_back(scored_token(n, 11 + 40 * n));
    return batch;
}

json price_and_buys(int n, double price, int buys)
{
    return { { "contractAddress", numbered_address(n) }, { "price", price }, { "countBuy", buys } };
}

}  // namespace

class MinimisedWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restored_window_shows_what_a_shown_one_shows_data()
    {
        QTest::addColumn<int>("minimised_seconds");
        QTest::newRow("restored while the new rows flash") << 2;
        QTest::newRow("restored after the flashes ended") << 6;
        QTest::newRow("minimised for a minute") << 60;
    }

    void restored_window_shows_what_a_shown_one_shows()
    {
        QFETCH(int, minimised_seconds);
        Twin shown;
        Twin minimised;
        const auto both = [&](const json& new_tokens, const json& updates) {
            shown.second(new_tokens, updates);
            minimised.second(new_tokens, updates);
        };
        json prices = json::array();
        for (int n = 0; n < 5; ++n)
            prices.push_back(price_and_buys(n, 1.0, 10));
        both(announced(0, 5), prices);
        both(json::array(), json::array());

        minimised.window().showMinimized();
        QCoreApplication::processEvents();
        const QStringList drawn = cells_of(*minimised.window().right_table());
        for (int second = 0; second < minimised_seconds; ++second) {
            json moves = json::array();
            for (int n = 0; n < 5; ++n)
                moves.push_back(
                    price_and_buys(n, 1.0 + (second % 2 ? -0.1 : 0.1) * n, 20 + second));
            both(announced(10 + 3 * second, 3), moves);
        }
        // Nothing was drawn, yet the rows went on.
        QCOMPARE(cells_of(*minimised.window().right_table()), drawn);
        QCOMPARE(minimised.window().right_table()->displayed_top_tokens().size(),
            shown.window().right_table()->displayed_top_tokens().size());
        QCOMPARE(minimised.window().store().all_tokens_pool().size(),
            shown.window().store().all_tokens_pool().size());
        QVERIFY(cells_of(*shown.window().right_table()) != drawn);

        minimised.window().showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(
            cells_of(*minimised.window().right_table()), cells_of(*shown.window().right_table()));
        QCOMPARE(
            cells_of(*minimised.window().left_table()), cells_of(*shown.window().left_table()));

        // And both go on alike.
        both(announced(100, 2), json::array({ price_and_buys(1, 5.0, 500) }));
        QCOMPARE(
            cells_of(*minimised.window().right_table()), cells_of(*shown.window().right_table()));
        QCOMPARE(
            cells_of(*minimised.window().left_table()), cells_of(*shown.window().left_table()));
    }
};

QTEST_MAIN(MinimisedWindowTest)
#include "tst_minimised_window.moc"
