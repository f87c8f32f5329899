// Text that a hostile market chooses (a close reason, a name, a symbol, what
// arrives as a contract address) through the real window: every widget shows
// it as the literal text, the status line keeps it to one cut line, and none
// of it changes the window's geometry.

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/window_harness.h"
#include "local_ws_server.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/address_cell.h"
#include "views/alert_message.h"
#include "views/hostile_names.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"
#include "views/stage_table_model.h"
#include "views/token_detail_window.h"

using namespace monitor;
using monitor::test::add_hostile_names;
using monitor::test::LocalWsServer;
using monitor::test::unbounded;
using json = nlohmann::json;

namespace {

constexpr int WAIT_MS = 10000;
constexpr int RETRY_PAUSE_MS = 300;
const QString ADDRESS = QStringLiteral("0x1234567890abcdef1234567890abcdef12345678");
const QString IMAGE = QStringLiteral("<img src=\"x\" width=\"20000\" height=\"20000\">");
const QString BOLD = QStringLiteral("<b style=\"font-size:40px\">OK</b>");

json scoring_token(const QString& address)
{
    return test::passing_token(address.toStdString(),
        { { "name", "Dog" }, { "symbol", "DOG" }, { "holders", 100 }, { "liquidity", 5000 },
            { "createTime", 0 } });
}

// What a text could change of the window: its size, the least size its
// layout asks for and the status line's height (a taller line squeezes the
// tables).
struct Geometry {
    QSize window;
    QSize minimum;
    int status_height = 0;
    bool operator==(const Geometry&) const = default;
};

char* toString(const Geometry& g)
{
    return qstrdup(QStringLiteral("window %1x%2, minimum %3x%4, status %5")
                       .arg(g.window.width())
                       .arg(g.window.height())
                       .arg(g.minimum.width())
                       .arg(g.minimum.height())
                       .arg(g.status_height)
                       .toUtf8()
                       .constData());
}

struct Harness : test::WindowHarness {
    LocalWsServer server;

    // Without a connection the status line keeps its first text, so any
    // later change of its height is the tested text's.
    bool start(bool connect = true)
    {
        if (!server.listen())
            return false;
        open([this](MonitorOptions& options) {
            options.stream.url = server.url();
            options.stream.retry_pause = std::chrono::milliseconds(RETRY_PAUSE_MS);
        });
        window->gui_refresh_timer()->stop();
        window->resize(1000, 700);
        window->show();
        if (connect)
            window->start_websocket_task();
        return QTest::qWaitForWindowExposed(window.get());
    }

    Geometry geometry() const
    {
        QApplication::processEvents();  // layouts settle on posted events
        return { window->size(), window->minimumSizeHint(), window->status_label()->height() };
    }

    QString status() const { return window->status_label()->text(); }

    AddressCell* address_cell(QTableWidget* table, int column) const
    {
        return qobject_cast<AddressCell*>(table->cellWidget(0, column));
    }
};

bool is_one_line(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)
            || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return false;
    }
    return true;
}

}  // namespace

class HostileTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_line_shows_server_text_as_text_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        const QString frame = QStringLiteral("❌ 连接断开: %1, 0.3秒后重试...");
        QTest::newRow("close reason that is an image")
            << IMAGE << QByteArray()
            << frame.arg(QStringLiteral("服务器关闭了连接，代码 4000: ") + IMAGE);
        QTest::newRow("close reason in 40 px bold")
            << BOLD << QByteArray()
            << frame.arg(QStringLiteral("服务器关闭了连接，代码 4000: ") + BOLD);
        QTest::newRow("close reason with line breaks and an override")
            << QStringLiteral("<b>A</b>\n\u202E\r\nB") << QByteArray()
            << frame.arg(QStringLiteral("服务器关闭了连接，代码 4000: <b>A</b>B"));
        // The parser quotes what it read: a long run of markup, cut.
        QTest::newRow("invalid JSON quoting markup")
            << QString() << "{\"d\":\"" + QByteArray(3000, '<') + BOLD.toUtf8() + "\\q\"}"
            << QString();
    }

    void status_line_shows_server_text_as_text()
    {
        QFETCH(QString, reason);
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        Harness h;
        QVERIFY(h.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.status(), QStringLiteral("✅ 已连接"), WAIT_MS);
        const Geometry before = h.geometry();

        if (message.isEmpty())
            h.server.close_client(QWebSocketProtocol::CloseCode(4000), reason);
        else
            h.server.send_text(QString::fromUtf8(message));
        QTRY_VERIFY_WITH_TIMEOUT(h.status().startsWith(QStringLiteral("❌")), WAIT_MS);

        QCOMPARE(h.window->status_label()->textFormat(), Qt::PlainText);
        if (!expected.isEmpty()) {
            QCOMPARE(h.status(), expected);
        } else {
            QVERIFY2(h.status().contains(QStringLiteral("<<<")), qPrintable(h.status()));
            QVERIFY2(h.status().size() < 200, qPrintable(h.status()));
        }
        QVERIFY(is_one_line(h.status()));
        QCOMPARE(h.geometry(), before);
    }

    void tables_show_stream_text_as_text_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("address that is an image") << QStringLiteral("contractAddress") << IMAGE;
        QTest::newRow("address in bold")
            << QStringLiteral("contractAddress") << QStringLiteral("<b>0xBAD</b>");
        QTest::newRow("address that is a link") << QStringLiteral("contractAddress")
                                                << QStringLiteral("<a href=\"https:/"
                                                                  "/example.com/\">0xBAD</a>");
        QTest::newRow("name that is an image") << QStringLiteral("name") << IMAGE;
        QTest::newRow("symbol in 40 px bold") << QStringLiteral("symbol") << BOLD;
    }

    void tables_show_stream_text_as_text()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Harness h;
        QVERIFY(h.start(false));
        const Geometry before = h.geometry();
        json token = scoring_token(ADDRESS);
        token[key.toStdString()] = value.toStdString();
        h.window->handle_new_tokens(json::array({ token }));
        h.window->update_display();

        const std::pair<QTableWidget*, int> tables[] = {
            { h.window->left_table(), NewTokenTable::COLUMN_NAME },
            { h.window->right_table(), RankingTable::COLUMN_NAME },
        };
        for (const auto& [table, name_column] : tables) {
            QCOMPARE(table->rowCount(), 1);
            AddressCell* cell = h.address_cell(table, name_column + 2);
            QVERIFY(cell);
            QCOMPARE(cell->address_label()->textFormat(), Qt::PlainText);
            const QString address = key == QStringLiteral("contractAddress") ? value : ADDRESS;
            const int prefix_len = table == h.window->left_table() ? 11 : 6;
            QCOMPARE(
                cell->address_label()->text(), AddressCell::shown_address(address, prefix_len));
            const QString shown_name
                = key == QStringLiteral("name") ? value : QStringLiteral("Dog");
            const QString shown_symbol
                = key == QStringLiteral("symbol") ? value : QStringLiteral("DOG");
            QCOMPARE(table->item(0, name_column)->text(), shown_name);
            QCOMPARE(table->item(0, name_column + 1)->text(), shown_symbol);
        }
        QCOMPARE(h.geometry(), before);
    }

    // Status texts that quote a name or an address keep it to one line.
    void status_texts_quote_names_as_one_line_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup and a forged second line")
            << QStringLiteral("<b>Dog</b>\n已连接") << QStringLiteral("<b>Dog</b>已连接");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202EDog\u2066") << QStringLiteral("Dog");
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('D'))
                                           << QString(63, QLatin1Char('D')) + QStringLiteral("…");
    }

    void status_texts_quote_names_as_one_line()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Harness h;
        QVERIFY(h.start(false));
        const Geometry before = h.geometry();
        json token = scoring_token(ADDRESS);
        token["name"] = name.toStdString();
        h.window->handle_new_tokens(json::array({ token }));
        h.window->search_input()->setText(ADDRESS);
        h.window->handle_search();
        QCOMPARE(h.status(), QStringLiteral("已找到并置顶: ") + shown);
        QCOMPARE(h.geometry(), before);
    }

    void hostile_names_are_bounded_in_every_view_data() { add_hostile_names(); }

    // One name and symbol through both tables, the board, the detail window
    // and an alert: what each shows is bounded, an ordinary name unchanged,
    // and the window keeps its size.
    void hostile_names_are_bounded_in_every_view()
    {
        QFETCH(QString, text);
        QFETCH(bool, ordinary);
        Harness h;
        QVERIFY(h.start(false));
        const Geometry before = h.geometry();
        json token = scoring_token(ADDRESS);
        token["name"] = text.toStdString();
        token["symbol"] = text.toStdString();
        h.window->handle_new_tokens(json::array({ token }));
        h.window->update_display();
        const TokenRecord record = h.window->store().all_tokens_pool().at(ADDRESS.toStdString());

        QStringList shown;
        const std::pair<QTableWidget*, int> tables[] = {
            { h.window->left_table(), NewTokenTable::COLUMN_NAME },
            { h.window->right_table(), RankingTable::COLUMN_NAME },
        };
        for (const auto& [table, name_column] : tables) {
            QCOMPARE(table->rowCount(), 1);
            shown << table->item(0, name_column)->text() << table->item(0, name_column + 1)->text();
        }

        h.window->show_stage_board();
        auto* board = h.window->findChild<StageBoard*>();
        QVERIFY(board);
        int board_rows = 0;
        for (const TokenStage stage :
            { TokenStage::fresh, TokenStage::filling, TokenStage::filled }) {
            const StageTableModel& model = board->model(stage);
            for (int row = 0; row < model.rowCount(); ++row, ++board_rows) {
                shown << model.index(row, StageTableModel::name).data().toString()
                      << model.index(row, StageTableModel::symbol).data().toString();
            }
        }
        QCOMPARE(board_rows, 1);

        h.window->show_token_detail(record);
        auto* detail = h.window->findChild<TokenDetailWindow*>();
        QVERIFY(detail);
        shown << detail->name_label()->toolTip() << detail->symbol_label()->toolTip();
        for (QLabel* label : { detail->name_label(), detail->symbol_label() }) {
            QVERIFY(unbounded(label->text()).isEmpty());
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
        QVERIFY(detail->windowTitle().endsWith(QStringLiteral(") · 代币详情")));

        const AlertMessage alert
            = alert_message({ { ADDRESS.toStdString(), record } }, 1700000000.0);
        QVERIFY(unbounded(alert.title).isEmpty());
        QCOMPARE(alert.lines.size(), 1);
        // Name and symbol of 32 each and the figures.
        QVERIFY2(unbounded(alert.lines.front(), 200).isEmpty(),
            qPrintable(unbounded(alert.lines.front(), 200)));

        for (const QString& one : shown) {
            if (one.isEmpty())
                continue;  // a tool tip only where the label is elided
            QVERIFY2(unbounded(one).isEmpty(), qPrintable(unbounded(one)));
            if (ordinary)
                QCOMPARE(one, text);
        }
        QVERIFY(!shown.first().isEmpty());
        QCOMPARE(h.geometry(), before);
    }

    void hostile_addresses_are_shown_never_copied_data() { add_hostile_names(); }

    // The same texts as a contract address: shown bounded in each table's
    // address cell and the detail window, copied by none of them.
    void hostile_addresses_are_shown_never_copied()
    {
        QFETCH(QString, text);
        Harness h;
        QVERIFY(h.start(false));
        h.window->handle_new_tokens(json::array({ scoring_token(text) }));
        h.window->update_display();
        QList<QPushButton*> copies;
        const std::pair<QTableWidget*, int> cells[] = {
            { h.window->left_table(), NewTokenTable::COLUMN_ADDRESS },
            { h.window->right_table(), RankingTable::COLUMN_ADDRESS },
        };
        for (const auto& [table, column] : cells) {
            AddressCell* cell = h.address_cell(table, column);
            QVERIFY(cell);
            QVERIFY2(unbounded(cell->address_label()->text()).isEmpty(),
                qPrintable(unbounded(cell->address_label()->text())));
            copies << cell->copy_button();
        }
        h.window->show_token_detail(h.window->store().all_tokens_pool().at(text.toStdString()));
        auto* detail = h.window->findChild<TokenDetailWindow*>();
        QVERIFY(detail);
        QVERIFY(unbounded(detail->address_label()->text()).isEmpty());
        copies << detail->copy_button();
        for (QPushButton* copy : copies) {
            QApplication::clipboard()->setText(QStringLiteral("before"));
            copy->click();
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
            QCOMPARE(h.status(), QStringLiteral("合约地址格式无效，未复制"));
        }
    }

    // A text that is no contract address is shown but never copied: pasted
    // into a terminal, its line breaks would run what follows them.
    void copy_refuses_what_is_not_an_address()
    {
        Harness h;
        QVERIFY(h.start(false));
        const QString address = QStringLiteral("<b>\n0xBAD\u202E</b>");
        h.window->handle_new_tokens(json::array({ scoring_token(address) }));
        h.window->update_display();
        AddressCell* cell = h.address_cell(h.window->left_table(), NewTokenTable::COLUMN_ADDRESS);
        QVERIFY(cell);
        QAbstractButton* copy = cell->findChild<QAbstractButton*>();
        QVERIFY(copy);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(h.status(), QStringLiteral("合约地址格式无效，未复制"));
    }
};

QTEST_MAIN(HostileTextTest)
#include "tst_hostile_text.moc"
