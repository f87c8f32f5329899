#include "stream/bounded_message_parse.h"

#include <string>

#include <QTest>

using monitor::MessageRefused;
using monitor::parse_bounded_message;
using nlohmann::json;

namespace {

json parse(const std::string& text)
{
    return parse_bounded_message(text.data(), text.size());
}

// Text nested `depth` arrays deep around one number.
std::string nested(int depth)
{
    return std::string(std::size_t(depth), '[') + "1" + std::string(std::size_t(depth), ']');
}

// An array holding `count` values, itself included.
std::string values(std::size_t count)
{
    std::string text = "[";
    for (std::size_t i = 1; i < count; ++i)
        text += i == 1 ? "0" : ",0";
    return text + "]";
}

}  // namespace

class TestBoundedMessageParse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builds_the_readers_own_tree_data();
    void builds_the_readers_own_tree();
    void limits_hold_at_their_bounds_data();
    void limits_hold_at_their_bounds();
    void refuses_what_does_not_parse_data();
    void refuses_what_does_not_parse();
    void lone_surrogate_reads_as_replacement();
};

void TestBoundedMessageParse::builds_the_readers_own_tree_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("scalar") << QByteArray("42");
    QTest::newRow("null, booleans") << QByteArray("[null,true,false]");
    QTest::newRow("integer kinds")
        << QByteArray("[-9223372036854775808,18446744073709551615,0,-1]");
    QTest::newRow("reals") << QByteArray("[1.5,-0.0,1e300,2.5E-7]");
    QTest::newRow("empty containers") << QByteArray(R"({"a":{},"b":[],"c":[[],{}]})");
    QTest::newRow("repeated key, last wins") << QByteArray(R"({"k":1,"k":{"x":[2]},"k":"end"})");
    QTest::newRow("arrays of objects") << QByteArray(R"([{"a":[1,{"b":[]}]},{"c":null},[3]])");
    QTest::newRow("escapes and UTF-8")
        << QByteArray(R"({"name":"\u4e2d\"\\\n","s":"🚀 中文","":""})");
    QTest::newRow("stream envelope")
        << QByteArray(R"({"stream":"s","d":[{"ca":"0x1","progress":"0.5","h":[1,2]}]})");
}

void TestBoundedMessageParse::builds_the_readers_own_tree()
{
    QFETCH(QByteArray, text);

    const json tree = parse(text.toStdString());

    QCOMPARE(QByteArray::fromStdString(tree.dump()),
        QByteArray::fromStdString(json::parse(text.toStdString()).dump()));
}

void TestBoundedMessageParse::limits_hold_at_their_bounds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("refusal");  // empty: accepted

    using monitor::MAX_MESSAGE_BYTES;
    using monitor::MAX_MESSAGE_NESTING;
    using monitor::MAX_MESSAGE_VALUES;
    const QString too_deep = QStringLiteral("message nested deeper than 64 levels");
    const QString too_many = QStringLiteral("message holds more than 100000 values");

    QTest::newRow("64 levels") << QByteArray::fromStdString(nested(MAX_MESSAGE_NESTING))
                               << QString();
    QTest::newRow("65 levels") << QByteArray::fromStdString(nested(MAX_MESSAGE_NESTING + 1))
                               << too_deep;
    QTest::newRow("65 levels of objects")
        << (QByteArray(R"({"a":)").repeated(MAX_MESSAGE_NESTING + 1) + "1"
               + QByteArray(MAX_MESSAGE_NESTING + 1, '}'))
        << too_deep;
    QTest::newRow("64 levels, then a sibling at the top")
        << ("[" + QByteArray::fromStdString(nested(MAX_MESSAGE_NESTING - 1)) + ",[1]]")
        << QString();
    QTest::newRow("100000 values")
        << QByteArray::fromStdString(values(MAX_MESSAGE_VALUES)) << QString();
    QTest::newRow("100001 values")
        << QByteArray::fromStdString(values(MAX_MESSAGE_VALUES + 1)) << too_many;
    QTest::newRow("1 MiB") << ('"' + QByteArray(qsizetype(MAX_MESSAGE_BYTES) - 2, 'x') + '"')
                           << QString();
    QTest::newRow("1 MiB and a byte")
        << ('"' + QByteArray(qsizetype(MAX_MESSAGE_BYTES) - 1, 'x') + '"')
        << QStringLiteral("message of 1048577 bytes is longer than 1048576");
}

void TestBoundedMessageParse::limits_hold_at_their_bounds()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);

    try {
        const json tree = parse(text.toStdString());
        QVERIFY2(refusal.isEmpty(), "accepted a message beyond a limit");
        QCOMPARE(QByteArray::fromStdString(tree.dump()),
            QByteArray::fromStdString(json::parse(text.toStdString()).dump()));
    } catch (const MessageRefused& refused) {
        QCOMPARE(QString::fromUtf8(refused.what()), refusal);
    }
}

void TestBoundedMessageParse::refuses_what_does_not_parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("start");

    QTest::newRow("cut short") << QByteArray(R"({"a":[1,2)")
                               << QStringLiteral("[json.exception.parse_error");
    QTest::newRow("trailing text")
        << QByteArray("[1] x") << QStringLiteral("[json.exception.parse_error");
    QTest::newRow("beyond the double range")
        << QByteArray("[1e400]") << QStringLiteral("[json.exception.out_of_range");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("[json.exception.parse_error");
    QTest::newRow("long bad token, cut")
        << ("[" + QByteArray(5000, 'n') + "]") << QStringLiteral("[json.exception.parse_error");
}

void TestBoundedMessageParse::refuses_what_does_not_parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, start);

    try {
        parse(text.toStdString());
        QFAIL("accepted a text that does not parse");
    } catch (const MessageRefused& refused) {
        const QString failure = QString::fromUtf8(refused.what());
        QVERIFY2(failure.startsWith(start), qPrintable(failure));
        QVERIFY2(std::string(refused.what()).size() <= monitor::MAX_PARSE_FAILURE_TEXT + 3,
            qPrintable(failure));
    }
}

void TestBoundedMessageParse::lone_surrogate_reads_as_replacement()
{
    const json tree = parse(R"({"name":"a\ud800b","ok":"\ud83d\ude00"})");

    QCOMPARE(tree.at("name").get<std::string>(),
        std::string("a\xEF\xBF\xBD"
                    "b"));
    QCOMPARE(tree.at("ok").get<std::string>(), std::string("\xF0\x9F\x98\x80"));
}

QTEST_GUILESS_MAIN(TestBoundedMessageParse)
#include "tst_bounded_message_parse.moc"
