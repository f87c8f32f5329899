// What an alert says: its title for one token and for several, up to three
// lines in the ranking's number formats, best score first.

#include <QtTest>

#include "record/compact_record.h"
#include "views/alert_message.h"

using namespace monitor;
using nlohmann::json;

namespace {

// Writes the address into a copy of the fields, so that record and announcement agree on it; a
// contractAddress already among the fields would be replaced.
Announcement announced(const std::string& address, const json& fields)
{
    json record = fields;
    record["contractAddress"] = address;
    return { address, std::make_shared<CompactRecord>(record) };
}

json token(const char* name, const char* symbol, double score)
{
    return { { "name", name }, { "symbol", symbol }, { "score", score }, { "marketCap", "123456" },
        { "liquidity", 9876.5 } };
}

}  // namespace

class AlertMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void one_token_names_its_symbol()
    {
        const AlertMessage message
            = alert_message({ announced("0xa", token("Moon Dog", "MDOG", 61.8)) });
        QCOMPARE(message.title, QStringLiteral("潜力币提醒: MDOG"));
        QCOMPARE(message.lines,
            QStringList {
                QStringLiteral("Moon Dog MDOG · 潜力分 62 · 市值 123.46K · 流动性 9.88K") });
        // With a single line the body is just that line, with no line break after it.
        QCOMPARE(message.body(), message.lines.front());
        QCOMPARE(message.first_address, QStringLiteral("0xa"));
        QCOMPARE(message.token_count, std::size_t(1));
    }

    // Announced as A 40, B 82.5, C 55, D 82.5, E 10, which ranks as B, D, C, A, E. The title
    // counts all five while the lines stop at three, and first_address belongs to the best token,
    // not to the first one announced.
    void several_tokens_count_and_show_the_best_three()
    {
        const AlertMessage message = alert_message({ announced("0xa", token("A", "AA", 40)),
            announced("0xb", token("B", "BB", 82.5)), announced("0xc", token("C", "CC", 55)),
            announced("0xd", token("D", "DD", 82.5)), announced("0xe", token("E", "EE", 10)) });
        QCOMPARE(message.title, QStringLiteral("潜力币提醒: 5 个代币"));
        QCOMPARE(message.lines.size(), 3);
        // Equal scores keep the order they were announced in; 82.5 shows as 82.
        QVERIFY(message.lines[0].startsWith(QStringLiteral("B BB · 潜力分 82 ·")));
        QVERIFY(message.lines[1].startsWith(QStringLiteral("D DD · 潜力分 82 ·")));
        QVERIFY(message.lines[2].startsWith(QStringLiteral("C CC · 潜力分 55 ·")));
        QCOMPARE(message.body().count(QLatin1Char('\n')), 2);
        QCOMPARE(message.first_address, QStringLiteral("0xb"));
    }

    // An absent score shows as 0, but a score that is present as text leaves its place blank,
    // hence the two spaces before the next dot. Amounts show 0 whether they are absent, null or
    // unreadable text.
    void values_missing_or_unreadable_data()
    {
        QTest::addColumn<json>("fields");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing known")
            << json::object() << QStringLiteral("  · 潜力分 0 · 市值 0 · 流动性 0");
        QTest::newRow("score as text is blank") << json { { "name", "X" }, { "symbol", "X" },
            { "score", "high" } } << QStringLiteral("X X · 潜力分  · 市值 0 · 流动性 0");
        QTest::newRow("amounts that are no number show 0") << json { { "name", "Y" },
            { "symbol", "Y" }, { "score", 41 }, { "marketCap", nullptr },
            { "liquidity", "n/a" } } << QStringLiteral("Y Y · 潜力分 41 · 市值 0 · 流动性 0");
        // A symbol of %1 would be overwritten if later values were filled in by chained
        // QString::arg calls, and the tags would change if the line were escaped as HTML.
        QTest::newRow("markup stays as typed")
            << json { { "name", "<b>A&B</b>" }, { "symbol", "%1" }, { "score", 50 } }
            << QStringLiteral("<b>A&B</b> %1 · 潜力分 50 · 市值 0 · 流动性 0");
    }

    void values_missing_or_unreadable()
    {
        QFETCH(json, fields);
        QFETCH(QString, line);
        QCOMPARE(alert_message({ announced("0xa", fields) }).lines, QStringList { line });
    }
};

// This main creates no application object, so alert_message has to work without one.
QTEST_APPLESS_MAIN(AlertMessageTest)
#include "tst_alert_message.moc"
