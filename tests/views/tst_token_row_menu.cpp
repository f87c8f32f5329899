// The context menu on the rows of both tables and the ranking's double-click:
// which token each action takes and what it does.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/recording_status_sink.h"
#include "views/table_clicks.h"
#include "views/token_detail_links.h"
#include "views/token_links.h"
#include "views/url_catcher.h"

using namespace monitor;
using nlohmann::json;

namespace {

const std::string LOW = "0x1111111111111111111111111111111111111111";
const std::string HIGH = "0x2222222222222222222222222222222222222222";

json scored_token(const std::string& address, int holders)
{
    return test::passing_token(address,
        { { "name", "Token " + address.substr(2, 4) }, { "symbol", "TK" }, { "holders", holders },
            { "liquidity", 5000 } });
}

// Both tables over one store: LOW announced first, then HIGH, which scores
// higher. Row 0 shows HIGH in both (newest first; best first).
struct BothTables {
    ManualClock clock { 1'700'000'000.0 };
    test::RecordingStatusSink status;
    TokenStore store;
    NewTokenTable left;
    RankingTable right { clock };
    QList<TokenRecord> activated;

    BothTables()
    {
        status.listen(left);
        status.listen(right);
        store.handle_new_tokens(
            json::array({ scored_token(LOW, 100), scored_token(HIGH, 600) }), clock.now());
        left.refresh_left_table(store.new_tokens_list());
        right.refresh_right_table(store);
        for (QTableWidget* table :
            { static_cast<QTableWidget*>(&left), static_cast<QTableWidget*>(&right) }) {
            table->resize(1100, 300);
            table->show();
        }
        QObject::connect(&left, &NewTokenTable::token_activated,
            [this](const TokenRecord& token) { activated.append(token); });
        QObject::connect(&right, &RankingTable::token_activated,
            [this](const TokenRecord& token) { activated.append(token); });
    }

    QTableWidget& table(bool ranking)
    {
        return ranking ? static_cast<QTableWidget&>(right) : static_cast<QTableWidget&>(left);
    }
    const TokenRecord& pooled(const std::string& address) const
    {
        return store.all_tokens_pool().at(address);
    }
};

// Right-clicks the viewport at `position` and returns the menu it opened.
QMenu* right_click(QTableWidget& table, QPoint position)
{
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, position, table.viewport()->mapToGlobal(position));
    QApplication::sendEvent(table.viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QPoint cell_centre(QTableWidget& table, int row, int column)
{
    return table.visualRect(table.model()->index(row, column)).center();
}

QAction* action_named(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

}  // namespace

class TestTokenRowMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void actions_data();
    void actions();
    void below_the_rows_no_menu_data();
    void below_the_rows_no_menu();
    void ranking_double_click_data();
    void ranking_double_click();
};

void TestTokenRowMenu::actions_data()
{
    QTest::addColumn<bool>("ranking");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");

    for (const bool ranking : { false, true }) {
        const char* table = ranking ? "ranking" : "new tokens";
        for (const char* action :
            { "查看详情", "复制合约地址", "打开代币页面", "在 BscScan 查看" }) {
            for (const int row : { 0, 1 }) {
                const QByteArray name
                    = QByteArray(table) + ", row " + QByteArray::number(row) + ": " + action;
                QTest::newRow(name.constData()) << ranking << row << QString::fromUtf8(action);
            }
        }
    }
}

void TestTokenRowMenu::actions()
{
    QFETCH(bool, ranking);
    QFETCH(int, row);
    QFETCH(QString, action);
    test::UrlCatcher catcher;
    BothTables tables;
    QTableWidget& table = tables.table(ranking);
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const std::string address = row == 0 ? HIGH : LOW;
    const QString shown_address = QString::fromStdString(address);

    QMenu* menu = right_click(table, cell_centre(table, row, 1));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction* item : menu->actions())
        texts.append(item->text());
    QCOMPARE(texts,
        (QStringList { QStringLiteral("查看详情"), QStringLiteral("复制合约地址"),
            QStringLiteral("打开代币页面"), QStringLiteral("在 BscScan 查看") }));
    QGuiApplication::clipboard()->clear();

    QAction* chosen = action_named(*menu, action);
    QVERIFY(chosen && chosen->isEnabled());
    chosen->trigger();
    menu->close();

    if (action == QStringLiteral("查看详情")) {
        QCOMPARE(tables.activated, QList<TokenRecord> { tables.pooled(address) });
    } else if (action == QStringLiteral("复制合约地址")) {
        QCOMPARE(QGuiApplication::clipboard()->text(), shown_address);
        QCOMPARE(tables.status.messages.size(), 1);
    } else if (action == QStringLiteral("打开代币页面")) {
        QCOMPARE(catcher.urls, QList<QUrl> { token_page_url(shown_address) });
    } else {
        QCOMPARE(catcher.urls, QList<QUrl> { bscscan_token_url(shown_address) });
    }
    if (action != QStringLiteral("查看详情"))
        QVERIFY(tables.activated.isEmpty());
    if (action != QStringLiteral("打开代币页面") && action != QStringLiteral("在 BscScan 查看"))
        QVERIFY(catcher.urls.isEmpty());
}

void TestTokenRowMenu::below_the_rows_no_menu_data()
{
    QTest::addColumn<bool>("ranking");
    QTest::newRow("new tokens") << false;
    QTest::newRow("ranking") << true;
}

void TestTokenRowMenu::below_the_rows_no_menu()
{
    QFETCH(bool, ranking);
    BothTables tables;
    QTableWidget& table = tables.table(ranking);
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const int last = table.rowCount() - 1;
    const QPoint below(20, table.rowViewportPosition(last) + table.rowHeight(last) + 10);
    QCOMPARE(right_click(table, below), nullptr);
}

void TestTokenRowMenu::ranking_double_click_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("activates");

    QTest::newRow("name keeps its page") << RankingTable::COLUMN_NAME << false;
    QTest::newRow("symbol") << RankingTable::COLUMN_SYMBOL << true;
    QTest::newRow("score") << RankingTable::COLUMN_SCORE << true;
    QTest::newRow("socials") << RankingTable::COLUMN_SOCIALS << true;
}

void TestTokenRowMenu::ranking_double_click()
{
    QFETCH(int, column);
    QFETCH(bool, activates);
    test::UrlCatcher catcher;
    BothTables tables;
    QVERIFY(QTest::qWaitForWindowExposed(&tables.right));

    // A double-click as the pointer makes it: a click, then the second press.
    const QPoint centre = cell_centre(tables.right, 1, column);
    QTest::mouseClick(tables.right.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tables.right.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(tables.activated,
        activates ? QList<TokenRecord> { tables.pooled(LOW) } : QList<TokenRecord> {});
    // The name's click opens the page, with or without the double-click.
    QCOMPARE(catcher.urls.isEmpty(), column != RankingTable::COLUMN_NAME);
}

QTEST_MAIN(TestTokenRowMenu)
#include "tst_token_row_menu.moc"
