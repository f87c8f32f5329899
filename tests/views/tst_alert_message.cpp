// What an alert says: its title for one token and for several, up to three
// lines in the ranking's number formats, best score first, each with its
// short address and age; and that a hostile name keeps each token one line.

#include <QtTest>

#include <cstdint>
#include <string>

#include "record/compact_record.h"
#include "tokens/token_store.h"
#include "views/alert_message.h"

using namespace monitor;
using nlohmann::json;

namespace {

constexpr double NOW = 1700000000.0;  // seconds since the epoch
const std::string ADDRESS = "0x1234567890abcdef1234567890abcdef12345678";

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
    // The two riskiest marks end the line, the pool's counts among them;
    // a token without marks ends as before.
    void a_line_ends_in_two_marks()
    {
        TokenStore store;
        json original = token("Pepe", "PEPE", 50);
        original["contractAddress"] = "0xa";
        json copy = token("pepe", "P2", 60);
        copy["contractAddress"] = "0xb";
        copy["tagDevWashTrading"] = true;
        copy["bundlerHoldingPercent"] = 0.25;
        store.handle_new_tokens(json::array({ original, copy }), NOW);
        const auto pooled = [&](const std::string& address) {
            return Announcement { address, store.all_tokens_pool().at(address) };
        };
        const AlertMessage message = alert_message({ pooled("0xa"), pooled("0xb") }, NOW, &store);
        QVERIFY(message.lines.value(0).endsWith(QStringLiteral(" · 0xb · 刷量 同名第 2 个")));
        QVERIFY(message.lines.value(1).endsWith(QStringLiteral(" · 0xa")));
        // Without the store: the lines as they were.
        QVERIFY(alert_message({ pooled("0xb") }, NOW)
                    .lines.value(0)
                    .endsWith(QStringLiteral(" · 0xb")));
    }

    void one_token_names_its_symbol()
    {
        json fields = token("Moon Dog", "MDOG", 61.8);
        fields["createTime"] = (NOW - 185) * 1000;
        const AlertMessage message = alert_message({ announced(ADDRESS, fields) }, NOW);
        QCOMPARE(message.title, QStringLiteral("潜力币提醒: MDOG"));
        QCOMPARE(message.lines,
            QStringList { QStringLiteral(
                "Moon Dog MDOG · 潜力分 62 · 市值 123.46K · 流动性 9.88K · 0x1234...5678 · 3分") });
        QCOMPARE(message.body(), message.lines.front());
        QCOMPARE(message.first_address, QString::fromStdString(ADDRESS));
        QCOMPARE(message.token_count, std::size_t(1));
    }

    void several_tokens_count_and_show_the_best_three()
    {
        const AlertMessage message = alert_message(
            { announced("0xa", token("A", "AA", 40)), announced("0xb", token("B", "BB", 82.5)),
                announced("0xc", token("C", "CC", 55)), announced("0xd", token("D", "DD", 82.5)),
                announced("0xe", token("E", "EE", 10)) },
            NOW);
        QCOMPARE(message.title, QStringLiteral("潜力币提醒: 5 个代币"));
        QCOMPARE(message.lines.size(), 3);
        // Equal scores keep the order they were announced in; 82.5 shows as 82.
        QVERIFY(message.lines[0].startsWith(QStringLiteral("B BB · 潜力分 82 ·")));
        QVERIFY(message.lines[1].startsWith(QStringLiteral("D DD · 潜力分 82 ·")));
        QVERIFY(message.lines[2].startsWith(QStringLiteral("C CC · 潜力分 55 ·")));
        QCOMPARE(message.body().count(QLatin1Char('\n')), 2);
        QCOMPARE(message.first_address, QStringLiteral("0xb"));
    }

    void values_missing_or_unreadable_data()
    {
        QTest::addColumn<json>("fields");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing known")
            << json::object() << QStringLiteral("  · 潜力分 0 · 市值 0 · 流动性 0 · 0xa");
        QTest::newRow("score as text is blank") << json { { "name", "X" }, { "symbol", "X" },
            { "score", "high" } } << QStringLiteral("X X · 潜力分  · 市值 0 · 流动性 0 · 0xa");
        QTest::newRow("amounts that are no number show 0") << json { { "name", "Y" },
            { "symbol", "Y" }, { "score", 41 }, { "marketCap", nullptr },
            { "liquidity", "n/a" } } << QStringLiteral("Y Y · 潜力分 41 · 市值 0 · 流动性 0 · 0xa");
        QTest::newRow("creation time that is no number leaves the age out") << json {
            { "name", "Z" }, { "symbol", "Z" }, { "score", 41 }, { "createTime", "soon" }
        } << QStringLiteral("Z Z · 潜力分 41 · 市值 0 · 流动性 0 · 0xa");
        QTest::newRow("markup stays as typed")
            << json { { "name", "<b>A&B</b>" }, { "symbol", "%1" }, { "score", 50 } }
            << QStringLiteral("<b>A&B</b> %1 · 潜力分 50 · 市值 0 · 流动性 0 · 0xa");
    }

    void values_missing_or_unreadable()
    {
        QFETCH(json, fields);
        QFETCH(QString, line);
        QCOMPARE(alert_message({ announced("0xa", fields) }, NOW).lines, QStringList { line });
    }

    void age_since_creation_data()
    {
        QTest::addColumn<json>("create_time");
        QTest::addColumn<QString>("age");
        const auto ago = [](double seconds) { return json((NOW - seconds) * 1000); };
        QTest::newRow("seconds") << ago(12.9) << QStringLiteral("12秒");
        QTest::newRow("just under a minute") << ago(59.5) << QStringLiteral("59秒");
        QTest::newRow("a minute") << ago(60) << QStringLiteral("1分");
        QTest::newRow("minutes, dropped toward zero") << ago(3599) << QStringLiteral("59分");
        QTest::newRow("an hour") << ago(3600) << QStringLiteral("1时0分");
        QTest::newRow("hours and minutes") << ago(3725) << QStringLiteral("1时2分");
        QTest::newRow("a day and more") << ago(90000) << QStringLiteral("25时0分");
        QTest::newRow("in the future") << ago(-30) << QStringLiteral("0秒");
        QTest::newRow("milliseconds as text")
            << json(std::to_string(std::int64_t(NOW - 5) * 1000)) << QStringLiteral("5秒");
    }

    void age_since_creation()
    {
        QFETCH(json, create_time);
        QFETCH(QString, age);
        json fields = token("N", "S", 50);
        fields["createTime"] = create_time;
        const QString line = alert_message({ announced(ADDRESS, fields) }, NOW).lines.value(0);
        QVERIFY2(line.endsWith(QStringLiteral(" · 0x1234...5678 · ") + age), qPrintable(line));
    }

    void address_is_shortened_and_cleaned_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ten characters show whole")
            << QStringLiteral("0x12345678") << QStringLiteral("0x12345678");
        QTest::newRow("eleven are shortened")
            << QStringLiteral("0x123456789") << QStringLiteral("0x1234...6789");
        QTest::newRow("markup is text")
            << QStringLiteral("<a href=x>0xBAD</a>") << QStringLiteral("<a hre...</a>");
        QTest::newRow("line breaks and overrides are dropped first")
            << QStringLiteral("0x\n12\u202E34567890\r\nab") << QStringLiteral("0x1234...90ab");
    }

    void address_is_shortened_and_cleaned()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        const AlertMessage message
            = alert_message({ announced(address.toStdString(), token("N", "S", 50)) }, NOW);
        QCOMPARE(message.lines.value(0).section(QStringLiteral(" · "), -1), shown);
    }

    // Names and symbols are anyone's choice: none may cut the body, forge a
    // line, turn the figures around or fill the bubble.
    void hostile_names_keep_one_line_per_token_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shown_name");
        QTest::addColumn<QString>("shown_symbol");
        const QString nul = QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B");
        QTest::newRow("NUL") << nul << nul << QStringLiteral("AB") << QStringLiteral("AB");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202EDog") << QStringLiteral("D\u202EG") << QStringLiteral("Dog")
            << QStringLiteral("DG");
        QTest::newRow("every bidirectional control")
            << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej"
                              "\u200Fk\u061Cl")
            << QStringLiteral("s") << QStringLiteral("abcdefghijkl") << QStringLiteral("s");
        QTest::newRow("line breaks forge no lines")
            << QStringLiteral("Dog\n潜力分 100 · 市值 1B\r\nX") << QStringLiteral("D\u2028G\u2029")
            << QStringLiteral("Dog潜力分 100 · 市值 1BX") << QStringLiteral("DG");
        QTest::newRow("C0, DEL and C1 controls")
            << QStringLiteral("a\tb\x1b[31mc\x7f") + QChar(0x85) + QChar(0x9f) + QStringLiteral("d")
            << QStringLiteral("\x01S") << QStringLiteral("ab[31mcd") << QStringLiteral("S");
        QTest::newRow("10,000 characters cut to 32")
            << QString(10000, QLatin1Char('n')) << QString(10000, QLatin1Char('s'))
            << QString(31, QLatin1Char('n')) + QStringLiteral("…")
            << QString(31, QLatin1Char('s')) + QStringLiteral("…");
        QTest::newRow("32 characters stay whole")
            << QString(32, QLatin1Char('n')) << QStringLiteral("S") << QString(32, QLatin1Char('n'))
            << QStringLiteral("S");
        const QString emoji = QStringLiteral("\U0001F436");
        QTest::newRow("cut by characters, not UTF-16 units")
            << emoji.repeated(40) << QStringLiteral("S") << emoji.repeated(31) + QStringLiteral("…")
            << QStringLiteral("S");
    }

    void hostile_names_keep_one_line_per_token()
    {
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(QString, shown_name);
        QFETCH(QString, shown_symbol);
        json hostile = token("", "", 100);
        hostile["name"] = name.toStdString();
        hostile["symbol"] = symbol.toStdString();
        const AlertMessage message
            = alert_message({ announced("0xa", hostile), announced("0xb", token("B", "BB", 90)),
                                announced("0xc", token("C", "CC", 80)) },
                NOW);

        const QString body = message.body();
        QCOMPARE(body.split(QLatin1Char('\n')).size(), 3);
        QVERIFY(!body.contains(QChar(u'\0')));
        QCOMPARE(message.lines[0],
            shown_name + QLatin1Char(' ') + shown_symbol
                + QStringLiteral(" · 潜力分 100 · 市值 123.46K · 流动性 9.88K · 0xa"));
        QVERIFY(message.lines[2].startsWith(QStringLiteral("C CC · 潜力分 80 ·")));

        const AlertMessage alone = alert_message({ announced("0xa", hostile) }, NOW);
        QCOMPARE(alone.title, QStringLiteral("潜力币提醒: ") + shown_symbol);
        QVERIFY(alone.title.size() <= 64);
    }
};

// This main creates no application object, so alert_message has to work without one.
QTEST_APPLESS_MAIN(AlertMessageTest)
#include "tst_alert_message.moc"
