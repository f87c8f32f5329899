// 提醒记录 offscreen over a store fed by fixtures: rows newest first with the
// figures at the alert, outcomes that follow the updates, market texts made
// one line, sorting by a column, a token that left the pool, and the CSV
// export: byte-order mark, RFC 4180 quoting and the formula guard.

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include <nlohmann/json.hpp>

#include "scored_tokens.h"
#include "tokens/alert_record.h"
#include "tokens/alert_record_csv.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "views/alert_record_model.h"
#include "views/alert_record_window.h"
#include "views/plain_tool_tip.h"
#include "views/recording_status_sink.h"
#include "views/table_cells.h"

using namespace monitor;
using monitor::test::numbered_address;
using monitor::test::scored_token;
using nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

constexpr double START = 1'700'000'000.0;  // 2023-11-15 06:13:20 at UTC+8

struct Fixture {
    test::RecordingStatusSink status;
    TokenStore store;
    AlertRecordWindow window { store };

    Fixture() { status.listen(window); }

    void announce(json token) { store.handle_new_tokens(json::array({ std::move(token) }), START); }
    void alert(int n, double at, AlertKind kind = AlertKind::named)
    {
        store.record_alert(
            kind, numbered_address(n), *store.all_tokens_pool().at(numbered_address(n)), at);
    }
    QString cell(int row, int column) const
    {
        return window.view().model()->index(row, column).data().toString();
    }
};

json token_with_cap(int n, double market_cap, double progress)
{
    json token = scored_token(n, 201);
    token["marketCap"] = market_cap;
    token["progress"] = progress;
    return token;
}

}  // namespace

class AlertRecordWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 标记: the marks at the alert, riskiest first, three in the cell and
    // every one in its tool tip; the pool's counts as they were then.
    void the_marks_are_those_at_the_alert_data()
    {
        QTest::addColumn<json>("fields");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("all");
        QTest::newRow("none") << json::object() << QString() << QStringList();
        QTest::newRow("one") << json { { "devPosition", 2 } } << QStringLiteral("开发者已清仓")
                             << QStringList { QStringLiteral("开发者已清仓") };
        QTest::newRow("more than the cell shows, riskiest first")
            << json { { "taxRate", 0.1 }, { "launchTaxEnable", 1 },
                   { "bundlerHoldingPercent", 0.3 }, { "tagDevWashTrading", 1 },
                   { "devPosition", 2 } }
            << QStringLiteral("开发者已清仓 刷量 捆绑 30%")
            << QStringList { QStringLiteral("开发者已清仓"), QStringLiteral("刷量"),
                   QStringLiteral("捆绑 30%"), QStringLiteral("税 10%") };
        QTest::newRow("a copy of an earlier name in the pool")
            << json { { "name", "T1" } } << QStringLiteral("同名第 2 个")
            << QStringList { QStringLiteral("同名第 2 个") };
    }

    void the_marks_are_those_at_the_alert()
    {
        QFETCH(json, fields);
        QFETCH(QString, cell);
        QFETCH(QStringList, all);
        Fixture f;
        f.announce(token_with_cap(1, 50000, 0.5));
        json token = token_with_cap(2, 80000, 0.2);
        token.update(fields);
        f.announce(token);
        f.alert(2, START);
        // Later news changes the pool's marks, not those of the alert.
        f.store.handle_update_tokens(json::array({ { { "contractAddress", numbered_address(2) },
                                         { "devPosition", 2 }, { "tagInsiderWashTrading", 1 } } }),
            START + 10);
        f.window.refresh();
        const QModelIndex marks = f.window.view().model()->index(0, AlertRecordModel::marks);
        QCOMPARE(f.window.view().model()->headerData(AlertRecordModel::marks, Qt::Horizontal),
            QVariant(QStringLiteral("标记")));
        QCOMPARE(marks.data().toString(), cell);
        QCOMPARE(marks.data(Qt::ToolTipRole).toString(),
            all.isEmpty() ? QString() : plain_tool_tip(all.join(QLatin1Char('\n'))));
    }

    void the_rows_are_newest_first_with_the_figures_at_the_alert()
    {
        Fixture f;
        QAbstractItemModelTester tester(&f.window.model());
        QCOMPARE(f.window.windowTitle(), QStringLiteral("提醒记录"));
        QCOMPARE(f.window.export_button().text(), QStringLiteral("导出 CSV…"));
        f.announce(token_with_cap(1, 50000, 0.5));
        f.announce(token_with_cap(2, 80000, 0.2));
        f.alert(1, START);
        f.alert(2, START + 61, AlertKind::short_lived);
        f.window.refresh();
        QCOMPARE(f.window.view().model()->rowCount(), 2);
        QCOMPARE(f.cell(0, AlertRecordModel::name), QStringLiteral("T2"));
        QCOMPARE(f.cell(0, AlertRecordModel::kind), QStringLiteral("短暂符合"));
        QCOMPARE(f.cell(0, AlertRecordModel::alerted_at), QStringLiteral("11-15 06:14:21"));
        QCOMPARE(f.cell(1, AlertRecordModel::kind), QStringLiteral("提醒"));
        QCOMPARE(f.cell(1, AlertRecordModel::symbol), QStringLiteral("S1"));
        QCOMPARE(f.cell(1, AlertRecordModel::address), QStringLiteral("0x0000...000001"));
        QCOMPARE(f.cell(1, AlertRecordModel::score),
            QStringLiteral("59"));  // 55 and the market cap's points
        QCOMPARE(f.cell(1, AlertRecordModel::market_cap), QStringLiteral("50.00K"));
        QCOMPARE(f.cell(1, AlertRecordModel::liquidity), QStringLiteral("3.00K"));
        QCOMPARE(f.cell(1, AlertRecordModel::holders), QStringLiteral("201"));
        QCOMPARE(f.cell(1, AlertRecordModel::progress), QStringLiteral("50.00%"));
        QCOMPARE(f.cell(1, AlertRecordModel::stage), QStringLiteral("新创建"));
        QCOMPARE(f.cell(1, AlertRecordModel::peak_multiple), QStringLiteral("1.00x"));
        QCOMPARE(f.cell(1, AlertRecordModel::filled), QStringLiteral("否"));
        QCOMPARE(f.cell(1, AlertRecordModel::time_to_fill), QString());

        // The token rises and fills: the rows follow at the next refresh.
        f.store.handle_update_tokens(json::array({ { { "contractAddress", numbered_address(1) },
                                         { "marketCap", 150000 }, { "progress", 1.0 } } }),
            START + 125);
        f.window.refresh();
        QCOMPARE(f.cell(1, AlertRecordModel::stage), QStringLiteral("已打满"));
        QCOMPARE(f.cell(1, AlertRecordModel::peak_market_cap), QStringLiteral("150.00K"));
        QCOMPARE(f.cell(1, AlertRecordModel::peak_multiple), QStringLiteral("3.00x"));
        QCOMPARE(f.cell(1, AlertRecordModel::filled), QStringLiteral("是"));
        QCOMPARE(f.cell(1, AlertRecordModel::time_to_fill), QStringLiteral("2分"));
        QCOMPARE(f.cell(1, AlertRecordModel::market_cap), QStringLiteral("50.00K"));

        // Sorted by the peak's multiple, largest first.
        f.window.view().sortByColumn(AlertRecordModel::peak_multiple, Qt::DescendingOrder);
        QCOMPARE(f.cell(0, AlertRecordModel::name), QStringLiteral("T1"));
        f.window.view().sortByColumn(AlertRecordModel::peak_multiple, Qt::AscendingOrder);
        QCOMPARE(f.cell(0, AlertRecordModel::name), QStringLiteral("T2"));
        QCOMPARE(field_text(*f.window.token_at(0), CONTRACT_ADDRESS_KEY),
            QString::fromStdString(numbered_address(2)));
    }

    // A name or symbol chosen to break a row shows as one plain line.
    void market_texts_are_one_line_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break") << QStringLiteral("Dog\n伪造") << QStringLiteral("Dog伪造");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202EgoD") << QStringLiteral("goD");
        QTest::newRow("long") << QString(100, QLatin1Char('N'))
                              << QString(31, QLatin1Char('N')) + QStringLiteral("…");
    }

    void market_texts_are_one_line()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Fixture f;
        json token = scored_token(1, 201);
        token["name"] = name.toStdString();
        f.announce(token);
        f.alert(1, START);
        f.window.refresh();
        QCOMPARE(f.cell(0, AlertRecordModel::name), shown);
    }

    // A token no longer in the pool keeps its row, and the row menu acts on
    // it by its address.
    void a_token_outside_the_pool_keeps_its_row()
    {
        Fixture f;
        const TokenRecord gone = make_token_record(scored_token(9, 201));
        f.store.record_alert(AlertKind::named, numbered_address(9), *gone, START);
        f.window.refresh();
        const TokenRecord token = f.window.token_at(0);
        QVERIFY(token);
        QVERIFY(token != gone);
        QCOMPARE(
            field_text(*token, CONTRACT_ADDRESS_KEY), QString::fromStdString(numbered_address(9)));
        QCOMPARE(field_text(*token, NAME_KEY), QStringLiteral("T9"));
        QCOMPARE(f.cell(0, AlertRecordModel::stage), QStringLiteral("新创建"));
    }

    void the_csv_guards_and_quotes_market_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << QStringLiteral("Doge") << QStringLiteral("Doge");
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"x\")")
                                 << QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"");
        QTest::newRow("plus") << QStringLiteral("+1") << QStringLiteral("'+1");
        QTest::newRow("minus") << QStringLiteral("-1") << QStringLiteral("'-1");
        QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
        QTest::newRow("tab") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
        QTest::newRow("carriage return") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
        QTest::newRow("inside is no formula") << QStringLiteral("a=b") << QStringLiteral("a=b");
        QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
        QTest::newRow("quote") << QStringLiteral("say \"hi\"")
                               << QStringLiteral("\"say \"\"hi\"\"\"");
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
        QTest::newRow("chinese") << QStringLiteral("狗狗币") << QStringLiteral("狗狗币");
    }

    void the_csv_guards_and_quotes_market_text()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(QString::fromStdString(csv_field(text.toStdString(), true)), field);
    }

    void the_export_writes_the_whole_record()
    {
        Fixture f;
        json hostile = token_with_cap(1, 50000, 0.5);
        hostile["name"] = "=cmd|' /C calc'!A0";
        hostile["symbol"] = "a,\"b\"";
        f.announce(hostile);
        json marked = token_with_cap(2, 80000, 1.0);
        marked["devPosition"] = 2;
        marked["bundlerHoldingPercent"] = 0.3;
        f.announce(marked);
        f.alert(1, START);
        f.alert(2, START + 1, AlertKind::counted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        QVERIFY(f.window.export_csv(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), 4);  // header, two rows, nothing after the last CR LF
        QVERIFY(lines.last().isEmpty());
        for (int i = 0; i < 3; ++i)
            QVERIFY(lines[i].endsWith('\r'));
        QCOMPARE(QString::fromUtf8(lines[0]).section(QLatin1Char(','), 0, 4),
            QStringLiteral("提醒时间,类型,名称,符号,合约地址"));
        QCOMPARE(QString::fromUtf8(lines[1].chopped(1)),
            QStringLiteral(
                "2023-11-15 06:13:21,计数,T2,S2,%1,0,80000,3000,201,1,已打满,80000,1,是,0,"
                "开发者已清仓 捆绑 30%")
                .arg(QString::fromStdString(numbered_address(2))));
        QCOMPARE(QString::fromUtf8(lines[2].chopped(1)),
            QStringLiteral(
                "2023-11-15 06:13:20,提醒,'=cmd|' /C calc'!A0,\"a,\"\"b\"\"\",%1,59,50000,3000,201,"
                "0.5,新创建,50000,1,否,,")
                .arg(QString::fromStdString(numbered_address(1))));
        QCOMPARE(f.status.messages.back().text, QStringLiteral("提醒记录已导出: 2 条"));

        // A folder in the file's place: nothing written, the status line says so.
        QVERIFY(!f.window.export_csv(dir.path()));
        QCOMPARE(f.status.messages.back().text, QStringLiteral("提醒记录无法导出"));
    }
};

QTEST_MAIN(AlertRecordWindowTest)
#include "tst_alert_record_window.moc"
