// 自选's 标记 column: the watched token's marks as the pool has them now
// (riskiest first, three in the cell, every one in the tool tip), following
// the news, and sorted by their text.

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"
#include "views/plain_tool_tip.h"
#include "views/watchlist_model.h"
#include "views/watchlist_window.h"

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::scored_token;
using nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

constexpr double START = 1'700'000'000.0;

struct Fixture {
    ManualClock clock { START };
    TokenStore store;
    WatchlistWindow window { store, clock };

    void watch(int n, const json& fields)
    {
        json token = scored_token(n, 201);
        token.update(fields);
        store.handle_new_tokens(json::array({ token }), START);
        QVERIFY(watch_token(store, numbered_address(n), START));
    }
    QModelIndex marks(int view_row) const
    {
        return window.view().model()->index(view_row, WatchlistModel::marks);
    }
};

}  // namespace

class WatchlistWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_marks_are_the_pools_of_now_data()
    {
        QTest::addColumn<json>("fields");
        QTest::addColumn<json>("news");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("all");
        QTest::newRow("none") << json::object() << json::object() << QString() << QStringList();
        QTest::newRow("more than the cell shows, riskiest first")
            << json { { "kolHoldingPercent", 0.05 }, { "bundlerHoldingPercent", 0.3 },
                   { "tagDevWashTrading", 1 }, { "devPosition", 2 } }
            << json::object() << QStringLiteral("开发者已清仓 刷量 捆绑 30%")
            << QStringList { QStringLiteral("开发者已清仓"), QStringLiteral("刷量"),
                   QStringLiteral("捆绑 30%"), QStringLiteral("KOL 5%") };
        QTest::newRow("news after it was added")
            << json::object() << json { { "devPosition", 2 } } << QStringLiteral("开发者已清仓")
            << QStringList { QStringLiteral("开发者已清仓") };
        QTest::newRow("a copy of an earlier name in the pool")
            << json { { "name", "T1" } } << json::object() << QStringLiteral("同名第 2 个")
            << QStringList { QStringLiteral("同名第 2 个") };
    }

    void the_marks_are_the_pools_of_now()
    {
        QFETCH(json, fields);
        QFETCH(json, news);
        QFETCH(QString, cell);
        QFETCH(QStringList, all);
        Fixture f;
        QAbstractItemModelTester tester(&f.window.model());
        f.store.handle_new_tokens(json::array({ scored_token(1, 201) }), START);
        f.watch(2, fields);
        if (!news.empty()) {
            news["contractAddress"] = numbered_address(2);
            f.store.handle_update_tokens(json::array({ news }), START + 5);
        }
        f.window.refresh();
        QCOMPARE(f.window.view().model()->rowCount(), 1);
        QCOMPARE(f.window.view().model()->headerData(WatchlistModel::marks, Qt::Horizontal),
            QVariant(QStringLiteral("标记")));
        QCOMPARE(f.marks(0).data().toString(), cell);
        QCOMPARE(f.marks(0).data(Qt::ToolTipRole).toString(),
            all.isEmpty() ? QString() : plain_tool_tip(all.join(QLatin1Char('\n'))));
    }

    void sorting_by_the_marks_sorts_by_their_text()
    {
        Fixture f;
        f.watch(1, { { "devPosition", 2 } });
        f.watch(2, json::object());
        f.watch(3, { { "tagDevWashTrading", 1 } });
        f.window.refresh();
        f.window.view().sortByColumn(WatchlistModel::marks, Qt::AscendingOrder);
        QStringList shown;
        for (int row = 0; row < 3; ++row)
            shown << f.marks(row).data().toString();
        QStringList sorted = shown;
        sorted.sort();
        QCOMPARE(shown, sorted);
        QCOMPARE(shown.first(), QString());
    }
};

QTEST_MAIN(WatchlistWindowTest)
#include "tst_watchlist_window.moc"
