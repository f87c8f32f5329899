// The score cell's tooltip: its texts for scored, gated, never scored and
// unreadable records, and on a shown ranking table, where it follows the
// token that each row draws.

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/ranking_table.h"
#include "views/score_tooltip.h"

using namespace monitor;
using nlohmann::json;

namespace {

// Passes every gate and scores 45: 15 community points, full safety.
json base_record()
{
    return { { "exclusive", 1 }, { "progress", 0.5 }, { "holders", 100 }, { "liquidity", 5000 } };
}

// update() overwrites top-level keys and stores a null as a value, so a patch can add, change or
// null a field but never remove one; the row with absent progress erases it instead.
json patched(const char* patch)
{
    json record = base_record();
    record.update(json::parse(patch));
    return record;
}

const QString BASE_TEXT
    = QStringLiteral("45 =\n社区 15（持有人 100）\n+ 市值 0\n+ 活跃 0（成交 0，买/卖 0.0）\n+ 安全 "
                     "30（前十 0.00%，内部 0.00%，狙击 0.00%）");
const QString EXAMPLE_3_TEXT
    = QStringLiteral("82.5 =\n社区 30（持有人 600）\n+ 市值 12\n+ 活跃 10.5（成交 5000，买/卖 "
                     "30.0，×1.5）\n+ 安全 30（前十 10.00%，内部 0.00%，狙击 0.00%）");

json example_3()
{
    return json::parse(R"({"exclusive":1,"progress":0.2,"holders":600.9,"liquidity":3000,
        "marketCap":500000,"count":5000,"countBuy":30,"holdersTop10Percent":0.1})");
}

std::string address(int n)
{
    return monitor::test::numbered_address(n);
}

json with_address(json record, int n)
{
    record["contractAddress"] = address(n);
    return record;
}

// A ranking table over a store, shown on screen.
struct ShownRanking {
    ManualClock clock { 1'700'000'000.0 };
    TokenStore store;
    RankingTable table { clock };

    ShownRanking()
    {
        table.resize(1100, 400);
        table.show();
    }
    // Sends one record as a batch of its own at the manual clock's time. QVERIFY leaves a failed
    // function with a bare return, so this helper has to return void.
    void announce(const json& record)
    {
        QVERIFY(store.handle_new_tokens(json::array({ record }), clock.now()).empty());
    }
    void refresh() { QCOMPARE(table.refresh_right_table(store), CellReadError()); }
    QTableWidgetItem* score_item(int row) const
    {
        return table.item(row, RankingTable::COLUMN_SCORE);
    }
    // A pointer resting on the row's score cell.
    void rest_on_score(int row)
    {
        // visualItemRect() answers in viewport coordinates, so the event is positioned in and sent
        // to the viewport, not the table. sendEvent() delivers it before returning, so its effect
        // can be checked at once.
        const QPoint at = table.visualItemRect(score_item(row)).center();
        QHelpEvent event(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &event);
    }
    // The tooltip that the view shows for it.
    QString hover_score(int row)
    {
        rest_on_score(row);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

}  // namespace

// Qt Test calls texts() once for each row of texts_data(), checking score_tooltip() on bare
// records. The other slots send records through the store and the table and read what the cell
// offers.
class TestScoreTooltip : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void shown_on_the_score_cell();
    void follows_the_token_of_its_row();
    void unreadable_score_has_no_tooltip();
};

void TestScoreTooltip::texts_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* name, const json& record, const QString& expected) {
        QTest::newRow(name) << QByteArray::fromStdString(record.dump()) << expected;
    };
    const auto scored = [](json record, double score) {
        record["score"] = score;
        return record;
    };
    const auto stale = [](const QString& line, const char* score) {
        return line + QStringLiteral("\n表中分数为最近一次正分 ") + QString::fromUtf8(score)
            + QStringLiteral("，上式按当前数据计算");
    };
    const QString never = QStringLiteral("\n从未得过正分");

    row("example 3", scored(example_3(), 82.5), EXAMPLE_3_TEXT);
    row("example 1: social bonus, top tiers",
        scored(json::parse(R"({"exclusive":1,"progress":0.5,"holders":5000,"liquidity":10000,
            "socials":{"twitter":"https://x.com/t"},"marketCap":1000000,"count":10000,
            "countBuy":300,"countSell":100,"holdersTop10Percent":0.15,
            "holdersInsiderPercent":0.01,"holdersSniperPercent":0.02})"),
            100),
        QStringLiteral(
            "100 =\n社区 40（持有人 5000，社媒 +5）\n+ 市值 15\n+ 活跃 15（成交 10000，买/卖 "
            "3.0，×1.5）\n+ 安全 30（前十 15.00%，内部 1.00%，狙击 2.00%）"));
    row("example 2: ×1.2, safety 10",
        scored(json::parse(R"({"exclusive":true,"progress":0.3,"holders":"300","liquidity":"5000",
            "marketCap":"200000","count":3000,"countBuy":700,"countSell":500,
            "holdersTop10Percent":"0.35","holdersInsiderPercent":0.06,"holdersSniperPercent":0})"),
            51.4),
        QStringLiteral("51.4 =\n社区 25（持有人 300）\n+ 市值 8\n+ 活跃 8.4（成交 3000，买/卖 "
                       "1.4，×1.2）\n+ 安全 10（前十 35.00%，内部 6.00%，狙击 0.00%）"));
    row("example 4: no sells, no multiplier",
        scored(json::parse(R"({"exclusive":1,"progress":0.9,"holders":60,"liquidity":3000,
            "socials":{"website":"","twitter":""},"marketCap":50000,"count":5000,
            "countBuy":900,"countSell":0,"holdersTop10Percent":0.25,"holdersSniperPercent":0.08})"),
            41),
        QStringLiteral("41 =\n社区 15（持有人 60）\n+ 市值 4\n+ 活跃 7（成交 5000，买/卖 1.0）\n+ "
                       "安全 15（前十 25.00%，内部 0.00%，狙击 8.00%）"));
    row("example 6: passes the gates, never scored",
        json::parse(R"({"exclusive":1,"progress":0,"holders":10,"liquidity":3000,
            "holdersTop10Percent":0.6,"holdersInsiderPercent":0.2})"),
        QStringLiteral("0 =\n社区 0（持有人 10）\n+ 市值 0\n+ 活跃 0（成交 0，买/卖 0.0）\n+ 安全 "
                       "0（前十 60.00%，内部 20.00%，狙击 0.00%）")
            + never);
    row("ratio just above 2",
        scored(patched(R"({"count":1001,"countBuy":2001,"countSell":1000})"), 55.5),
        QStringLiteral("55.5 =\n社区 15（持有人 100）\n+ 市值 0\n+ 活跃 10.5（成交 1001，买/卖 "
                       "2.001，×1.5）\n+ 安全 30（前十 0.00%，内部 0.00%，狙击 0.00%）"));
    row("ratio just above 1.2",
        scored(patched(R"({"count":201,"countBuy":1201,"countSell":1000})"), 49.8),
        QStringLiteral("49.8 =\n社区 15（持有人 100）\n+ 市值 0\n+ 活跃 4.8（成交 201，买/卖 "
                       "1.201，×1.2）\n+ 安全 30（前十 0.00%，内部 0.00%，狙击 0.00%）"));
    row("ratio of thirds", scored(patched(R"({"countBuy":7,"countSell":3})"), 45),
        QStringLiteral("45 =\n社区 15（持有人 100）\n+ 市值 0\n+ 活跃 0（成交 0，买/卖 "
                       "2.33，×1.5）\n+ 安全 30（前十 0.00%，内部 0.00%，狙击 0.00%）"));

    row("not exclusive, never scored", patched(R"({"exclusive":0})"),
        QStringLiteral("0 = 未评分：非独家") + never);
    row(
        "progress absent, scored before",
        [&] {
            json record = scored(base_record(), 45);
            record.erase("progress");
            return record;
        }(),
        stale(QStringLiteral("0 = 未评分：无进度数据"), "45"));
    row("progress finished", scored(patched(R"({"progress":0.96})"), 45.5),
        stale(QStringLiteral("0 = 未评分：进度 96.00% 已达 95%"), "45.5"));
    row("holders unreadable", scored(patched(R"({"holders":"12.5"})"), 45),
        stale(QStringLiteral("0 = 未评分：持有人数无法读取"), "45"));
    row("liquidity unreadable", scored(patched(R"({"liquidity":null})"), 45),
        stale(QStringLiteral("0 = 未评分：流动性无法读取"), "45"));
    row("too few holders", scored(patched(R"({"holders":9})"), 45),
        stale(QStringLiteral("0 = 未评分：持有人 9，不足 10"), "45"));
    row("too little liquidity", scored(patched(R"({"liquidity":2999.99})"), 45),
        stale(QStringLiteral("0 = 未评分：流动性 2999.99，不足 3000"), "45"));
    row("scored lower before", scored(base_record(), 30), stale(BASE_TEXT, "30"));
    row("stored score is no number", patched(R"({"score":"45"})"), BASE_TEXT);
    row("score cannot be read", patched(R"({"marketCap":null,"score":45})"), QString());
    row("socials cannot be read", patched(R"({"socials":"x.com/t","score":45})"), QString());
}

void TestScoreTooltip::texts()
{
    QFETCH(QByteArray, record);
    QTEST(score_tooltip(json::parse(record.toStdString())), "expected");
}

void TestScoreTooltip::shown_on_the_score_cell()
{
    ShownRanking ranking;
    QVERIFY(QTest::qWaitForWindowExposed(&ranking.table));
    ranking.announce(with_address(example_3(), 1));
    ranking.announce(with_address(base_record(), 2));
    ranking.refresh();

    // The cell shows 82 for 82.5, while the tooltip keeps the fraction. The announced records
    // carried no score, so a tooltip without a second line also shows that the store filled one
    // in.
    QCOMPARE(ranking.score_item(0)->text(), QStringLiteral("82"));
    QCOMPARE(ranking.score_item(0)->toolTip(), EXAMPLE_3_TEXT);
    QCOMPARE(ranking.score_item(1)->toolTip(), BASE_TEXT);
    QCOMPARE(ranking.hover_score(0), EXAMPLE_3_TEXT);
    QCOMPARE(ranking.hover_score(1), BASE_TEXT);
    // Only the score cell explains itself.
    QCOMPARE(ranking.table.item(0, RankingTable::COLUMN_HOLDERS)->toolTip(), QString());
}

void TestScoreTooltip::follows_the_token_of_its_row()
{
    ShownRanking ranking;
    QVERIFY(QTest::qWaitForWindowExposed(&ranking.table));
    ranking.announce(with_address(example_3(), 1));
    ranking.announce(with_address(base_record(), 2));
    ranking.refresh();
    QCOMPARE(ranking.hover_score(0), EXAMPLE_3_TEXT);

    // Token 2 overtakes token 1: row 0 now draws it, and so does its tooltip.
    json update = json::parse(R"({"holders":5000,"marketCap":1000000,"count":10000})");
    update["contractAddress"] = address(2);
    ranking.store.handle_update_tokens(json::array({ update }), ranking.clock.now());
    ranking.refresh();
    const QString overtaking
        = QStringLiteral("90 =\n社区 35（持有人 5000）\n+ 市值 15\n+ 活跃 10（成交 10000，买/卖 "
                         "0.0）\n+ 安全 30（前十 0.00%，内部 0.00%，狙击 0.00%）");
    QCOMPARE(ranking.score_item(0)->text(), QStringLiteral("90"));
    QCOMPARE(ranking.hover_score(0), overtaking);
    QCOMPARE(ranking.hover_score(1), EXAMPLE_3_TEXT);

    // A pinned token that never scored takes row 0 and says why it shows 0.
    json never_scored = with_address(base_record(), 3);
    never_scored["exclusive"] = 0;
    ranking.announce(never_scored);
    ranking.store.set_search_result_token(ranking.store.all_tokens_pool().at(address(3)));
    ranking.refresh();
    QCOMPARE(ranking.score_item(0)->text(), QStringLiteral("0"));
    QCOMPARE(ranking.hover_score(0), QStringLiteral("0 = 未评分：非独家\n从未得过正分"));
    QCOMPARE(ranking.hover_score(1), overtaking);
}

void TestScoreTooltip::unreadable_score_has_no_tooltip()
{
    ShownRanking ranking;
    QVERIFY(QTest::qWaitForWindowExposed(&ranking.table));
    ranking.announce(with_address(example_3(), 1));
    ranking.announce(with_address(base_record(), 2));
    // The update is merged although its score fails; the record keeps 82.5.
    json update = json::parse(R"({"marketCap":null})");
    update["contractAddress"] = address(1);
    ranking.store.handle_update_tokens(json::array({ update }), ranking.clock.now());
    ranking.refresh();

    QCOMPARE(ranking.score_item(0)->text(), QStringLiteral("82"));
    QCOMPARE(ranking.score_item(0)->toolTip(), QString());
    // This puts a tooltip on screen first; without one, the last check would pass before the hover
    // had done anything.
    QCOMPARE(ranking.hover_score(1), BASE_TEXT);
    // Resting on the unreadable cell takes the shown tooltip away.
    ranking.rest_on_score(0);
    // Qt hides a tooltip after a short delay, so the check polls instead of looking once.
    QTRY_VERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestScoreTooltip)
#include "tst_score_tooltip.moc"
