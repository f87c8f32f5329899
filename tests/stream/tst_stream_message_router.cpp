#include "fake_stream_owner.h"
#include "stream/bounded_message_parse.h"
#include "stream/stream_message_router.h"

#include <QTest>

namespace {

// A new-token message whose one record holds `field` under "holders".
QByteArray message_with_field(const QByteArray& field)
{
    // The field is spliced in without quotes, so it must be JSON text itself; the closing part
    // ends the record, the "d" array and the envelope.
    return R"({"stream":"s_new_tokens","d":[{"contractAddress":"0xa","holders":)" + field + "}]}";
}

// A field that opens `levels` arrays around a number.
QByteArray nested_arrays(int levels)
{
    // The number inside adds no level of its own: levels = 2 gives [[1]].
    return QByteArray(levels, '[') + '1' + QByteArray(levels, ']');
}

// A new-token message padded with blanks to exactly `size` bytes.
QByteArray message_of_size(qsizetype size)
{
    // The bare message is 32 bytes long, so size must be at least 32; a size of 40 puts in 8
    // blanks. They go right after the opening brace, where JSON allows white space, so the parsed
    // value stays the same.
    QByteArray message = R"({"stream":"s_new_tokens","d":[]})";
    message.insert(1, QByteArray(size - message.size(), ' '));
    return message;
}

// A new-token message holding exactly `values` JSON values: the envelope
// object, the name and the "d" array, then zeros.
QByteArray message_of_values(std::size_t values)
{
    QByteArray zeros;
    // Counting starts at 3 for the values already in the envelope. With values = 5 the loop runs
    // for 3 and 4 and writes "0,0", which makes five in all.
    for (std::size_t i = 3; i < values; ++i)
        zeros += i == 3 ? "0" : ",0";
    return R"({"stream":"s_new_tokens","d":[)" + zeros + "]}";
}

}  // namespace

using monitor::StreamRoute;
using monitor::test::FakeStreamOwner;

class TestStreamMessageRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routes_by_stream_name_data();
    void routes_by_stream_name();
    void hands_d_on_with_number_kinds_kept();
    void owner_failure_passes_through();
    void refuses_messages_beyond_the_limits_data();
    void refuses_messages_beyond_the_limits();
    void name_failure_quotes_a_bounded_part();
    void mends_lone_surrogates_only_data();
    void mends_lone_surrogates_only();
};

// outcome: "new_tokens", "update_tokens", "ignored", or "failure"; a failure's
// what() must contain error_part.
void TestStreamMessageRouter::routes_by_stream_name_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("error_part");

    // Takes plain C strings so that a row stays short, and converts them to the exact column
    // types, which QFETCH insists on.
    const auto row = [](const char* name, const char* message, const char* outcome,
                         const char* error_part = "") {
        QTest::newRow(name) << QByteArray(message) << QString::fromUtf8(outcome)
                            << QString::fromUtf8(error_part);
    };
    row("c new", R"({"c":"w3w@pulse-rank@56_new_tokens","d":[1]})", "new_tokens");
    row("c update", R"({"c":"w3w@pulse-rank@56_update_tokens","d":[1]})", "update_tokens");
    row("stream new", R"({"stream":"w3w@pulse-rank@56_new_tokens","d":[]})", "new_tokens");
    row("stream update", R"({"stream":"w3w@pulse-rank@56_update_tokens","d":[]})", "update_tokens");
    // A usable "c" settles the name, and "stream" is then not consulted.
    row("c wins over stream", R"({"c":"x_update_tokens","stream":"x_new_tokens","d":[]})",
        "update_tokens");
    // The update word comes first in this name, so the row shows that the choice does not depend
    // on position.
    row("both words count as new", R"({"stream":"a_update_tokens+new_tokens","d":[]})",
        "new_tokens");
    row("word anywhere in the name", R"({"stream":"other@new_tokens@any","d":[]})", "new_tokens");
    row("non-ASCII name", R"({"stream":"新币_new_tokens","d":[]})", "new_tokens");
    // From here to the row with {}, "c" holds a value that counts as absent: an empty text, null,
    // false, zero or an empty container. The name is then taken from "stream".
    row("c empty string, stream used", R"({"c":"","stream":"s_update_tokens","d":[]})",
        "update_tokens");
    row("c null, stream used", R"({"c":null,"stream":"s_update_tokens","d":[]})", "update_tokens");
    row("c false, stream used", R"({"c":false,"stream":"s_update_tokens","d":[]})",
        "update_tokens");
    row("c zero, stream used", R"({"c":0,"stream":"s_update_tokens","d":[]})", "update_tokens");
    row("c 0.0, stream used", R"({"c":0.0,"stream":"s_update_tokens","d":[]})", "update_tokens");
    row("c [], stream used", R"({"c":[],"stream":"s_update_tokens","d":[]})", "update_tokens");
    row("c {}, stream used", R"({"c":{},"stream":"s_update_tokens","d":[]})", "update_tokens");
    // After the fallback it is the type of "stream" that the failure names, hence null.
    row("c empty, stream null", R"({"c":"","stream":null,"d":[]})", "failure", "null");
    // Five is not an empty value, so it is taken as the name and refused, although "stream" holds
    // a good one.
    row("c number", R"({"c":5,"stream":"s_new_tokens","d":[]})", "failure", "stream name");
    row("c true", R"({"c":true,"d":[]})", "failure", "boolean");
    row("c array", R"({"c":["new_tokens"],"d":[]})", "failure", "array");
    row("c object", R"({"c":{"n":"new_tokens"},"d":[]})", "failure", "object");
    row("stream null", R"({"stream":null,"d":[]})", "failure", "null");
    row("stream number", R"({"stream":56,"d":[]})", "failure", "number");
    // A missing name is passed over quietly, whereas a "stream" that is present but null fails
    // when "d" is there too.
    row("no name", R"({"d":[1]})", "ignored");
    row("unrelated name", R"({"stream":"w3w@ticker","d":[1]})", "ignored");
    // Without "d" the name is not checked at all: the same null that fails above is ignored here,
    // and so is the number 7 below.
    row("no d, null stream", R"({"stream":null})", "ignored");
    row("no d, number c", R"({"c":7})", "ignored");
    row("no d, new_tokens name", R"({"stream":"s_new_tokens","data":[1]})", "ignored");
    // The presence of the key "d" decides, not its value; null is handed on as the batch.
    row("d null still routed", R"({"stream":"s_new_tokens","d":null})", "new_tokens");
    row("invalid JSON", R"({"stream":)", "failure", "parse error");
    row("empty message", "", "failure", "parse error");
    row("top level array", R"([{"stream":"s_new_tokens","d":[]}])", "failure", "JSON object");
    row("top level string", R"("s_new_tokens")", "failure", "JSON object");
    // An ordinary literal, because a raw string would not turn \xff into a byte. That byte cannot
    // occur in UTF-8, so the parser must refuse the text.
    row("ill-formed UTF-8", "{\"stream\":\"s_new_tokens\xff\",\"d\":[]}", "failure", "parse error");
}

void TestStreamMessageRouter::routes_by_stream_name()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, outcome);
    QFETCH(QString, error_part);

    FakeStreamOwner owner;
    try {
        monitor::dispatch_stream_message(message, owner);
    } catch (const std::exception& e) {
        // An exception in a row that expects a route ends up here too, and the comparison then
        // shows "failure" against the expected outcome.
        QCOMPARE(QStringLiteral("failure"), outcome);
        QVERIFY2(QString::fromUtf8(e.what()).contains(error_part), e.what());
        QVERIFY(owner.batches.empty());
        return;
    }
    QVERIFY2(outcome != QStringLiteral("failure"), "no exception");
    if (outcome == QStringLiteral("ignored")) {
        QVERIFY(owner.batches.empty());
        return;
    }
    QCOMPARE(owner.batches.size(), std::size_t(1));
    // The owner records the kind under the same words as the outcome column, so the text serves as
    // the expected value directly.
    QCOMPARE(QString::fromStdString(owner.batches[0].first), outcome);
    // Parses the message a second time, apart from the router, to get the expected "d". Rows that
    // do not parse have returned by now.
    QVERIFY(owner.batches[0].second == nlohmann::json::parse(message.toStdString()).at("d"));
}

void TestStreamMessageRouter::hands_d_on_with_number_kinds_kept()
{
    FakeStreamOwner owner;
    // In nlohmann::json 1 and 1.0 compare equal, so comparing whole batches would not notice a
    // changed number kind; the kinds are therefore asked for one by one.
    const QByteArray message = R"({"stream":"s_update_tokens","d":[{"a":1,"b":1.0,"x":"y"}]})";
    QCOMPARE(monitor::dispatch_stream_message(message, owner), StreamRoute::UpdateTokens);
    QCOMPARE(owner.batches.size(), std::size_t(1));
    const nlohmann::json& token = owner.batches[0].second.at(0);
    QVERIFY(token.at("a").is_number_integer());
    QVERIFY(token.at("b").is_number_float());
    QCOMPARE(token.at("x").get<std::string>(), std::string("y"));
}

void TestStreamMessageRouter::owner_failure_passes_through()
{
    FakeStreamOwner owner;
    owner.failure_to_throw = "store says no";
    // Only the type of the exception is checked here, not its text.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
        monitor::dispatch_stream_message(R"({"c":"s_new_tokens","d":[]})", owner));
}

// The envelope, "d" and the record are three levels, so a field may nest 61
// arrays. Refused messages fail like JSON that does not parse, before
// anything reaches the owner.
void TestStreamMessageRouter::refuses_messages_beyond_the_limits_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error_part");  // empty: accepted and routed

    const QString too_deep = QStringLiteral("message nested deeper than 64 levels");
    QTest::newRow("field at 64 levels") << message_with_field(nested_arrays(61)) << QString();
    QTest::newRow("field at 65 levels") << message_with_field(nested_arrays(62)) << too_deep;
    QTest::newRow("field nested 130000 levels")
        << message_with_field(nested_arrays(130000)) << too_deep;
    QTest::newRow("stream name nested 50000 levels")
        << QByteArray(R"({"d":[],"stream":)" + nested_arrays(50000) + "}") << too_deep;
    QTest::newRow("objects nested too deep") << message_with_field(
        QByteArray(62, '{').replace("{", "{\"a\":") + "1" + QByteArray(62, '}'))
                                             << too_deep;
    QTest::newRow("size at the cap")
        << message_of_size(qsizetype(monitor::MAX_MESSAGE_BYTES)) << QString();
    QTest::newRow("size over the cap") << message_of_size(qsizetype(monitor::MAX_MESSAGE_BYTES) + 1)
                                       << QStringLiteral("bytes is longer than 1048576");
    QTest::newRow("values at the cap")
        << message_of_values(monitor::MAX_MESSAGE_VALUES) << QString();
    QTest::newRow("values over the cap") << message_of_values(monitor::MAX_MESSAGE_VALUES + 1)
                                         << QStringLiteral("message holds more than 100000 values");
    QTest::newRow("number beyond the double range")
        << message_with_field("1e400") << QStringLiteral("number overflow");
    QTest::newRow("objects at 64 levels") << message_with_field(
        QByteArray(61, '{').replace("{", "{\"a\":") + "1" + QByteArray(61, '}'))
                                          << QString();
    QTest::newRow("objects and arrays at 65 levels") << message_with_field(
        "[" + QByteArray(60, '{').replace("{", "{\"a\":") + "[1]" + QByteArray(60, '}') + "]")
                                                     << too_deep;
    // Containers count as values; keys do not.
    QTest::newRow("values at the cap, empty objects")
        << QByteArray(R"({"stream":"s_new_tokens","d":[)"
               + QByteArray("{},").repeated(qsizetype(monitor::MAX_MESSAGE_VALUES) - 4) + "{}]}")
        << QString();
    QTest::newRow("values over the cap, empty objects")
        << QByteArray(R"({"stream":"s_new_tokens","d":[)"
               + QByteArray("{},").repeated(qsizetype(monitor::MAX_MESSAGE_VALUES) - 3) + "{}]}")
        << QStringLiteral("message holds more than 100000 values");
    QTest::newRow("values at the cap, members with keys") << QByteArray(
        R"({"stream":"s_new_tokens","d":[{)"
        + QByteArray(R"("k":0,)").repeated(qsizetype(monitor::MAX_MESSAGE_VALUES) - 5)
        + R"("k":0}]})") << QString();
}

// A lone half of a UTF-16 pair decodes to U+FFFD; every other fault of the
// text still refuses the message, also beside such an escape.
void TestStreamMessageRouter::mends_lone_surrogates_only_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("name");  // empty: refused
    QTest::addColumn<QString>("error_part");

    const QString replacement(QChar(0xFFFD));
    const auto named = [](const QByteArray& name) {
        return QByteArray(R"({"stream":"s_new_tokens","d":[{"name":")") + name + R"("}]})";
    };
    QTest::newRow("lone high") << named(R"(a\ud800)") << QStringLiteral("a") + replacement
                               << QString();
    QTest::newRow("lone low") << named(R"(\udc00a)") << replacement + QStringLiteral("a")
                              << QString();
    QTest::newRow("high before a plain escape")
        << named(R"(\ud800\u00e9)") << replacement + QString::fromUtf8("\u00e9") << QString();
    QTest::newRow("lone high in a key")
        << QByteArray(R"({"stream":"s_new_tokens","d":[{"\ud800":1,"name":"k"}]})")
        << QStringLiteral("k") << QString();
    QTest::newRow("lone high, then a bad escape")
        << named(R"(\ud800\q)") << QString() << QStringLiteral("parse error");
    QTest::newRow("lone high in a cut message")
        << QByteArray(R"({"stream":"s_new_tokens","d":[{"name":"\ud800"})") << QString()
        << QStringLiteral("parse error");
    QTest::newRow("bad hex digit")
        << named(R"(\ud8x0)") << QString() << QStringLiteral("parse error");
    QTest::newRow("lone high in a message over the value cap")
        << QByteArray(R"({"stream":"\ud800_new_tokens","d":[)"
               + QByteArray("0,").repeated(qsizetype(monitor::MAX_MESSAGE_VALUES)) + "0]}")
        << QString() << QStringLiteral("message holds more than 100000 values");
}

void TestStreamMessageRouter::mends_lone_surrogates_only()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, name);
    QFETCH(QString, error_part);

    FakeStreamOwner owner;
    try {
        QCOMPARE(monitor::dispatch_stream_message(message, owner), StreamRoute::NewTokens);
    } catch (const std::exception& e) {
        QVERIFY2(name.isEmpty(), e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(error_part), e.what());
        return;
    }
    QVERIFY2(!name.isEmpty(), "no exception");
    QCOMPARE(owner.batches.size(), std::size_t(1));
    const nlohmann::json& record = owner.batches[0].second.at(0);
    QCOMPARE(QString::fromStdString(record.at("name").get<std::string>()), name);
}

void TestStreamMessageRouter::refuses_messages_beyond_the_limits()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, error_part);

    FakeStreamOwner owner;
    try {
        // Each accepted row carries a new-token name, so one route fits them all.
        QCOMPARE(monitor::dispatch_stream_message(message, owner), StreamRoute::NewTokens);
    } catch (const std::exception& e) {
        // An exception in a row that should be accepted fails here and shows its own text.
        QVERIFY2(!error_part.isEmpty(), e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(error_part), e.what());
        QVERIFY(owner.batches.empty());
        return;
    }
    QVERIFY2(error_part.isEmpty(), "no exception");
    QCOMPARE(owner.batches.size(), std::size_t(1));
}

// A hostile name costs its type and size in the failure text, not its content.
void TestStreamMessageRouter::name_failure_quotes_a_bounded_part()
{
    FakeStreamOwner owner;
    // 50000 times "0," and a last 0 make 50001 elements in about 100 kB. With the envelope, "d"
    // and the array itself that is 50004 values, below the caps on values and bytes, so the type
    // of the name is what fails.
    const QByteArray name = "[" + QByteArray("0,").repeated(50000) + "0]";
    try {
        monitor::dispatch_stream_message(R"({"d":[],"c":)" + name + "}", owner);
    } catch (const std::runtime_error& e) {
        // The whole text is compared, so any element that leaked into it would be noticed.
        QCOMPARE(QString::fromUtf8(e.what()),
            QStringLiteral("stream name must be a string, got array: array of 50001 elements"));
        return;
    }
    QFAIL("no exception");
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStreamMessageRouter)
#include "tst_stream_message_router.moc"
