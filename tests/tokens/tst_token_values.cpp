#include "tokens/token_values.h"

#include <QtTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using monitor::ConversionError;
using nlohmann::json;

// Makes json known to Qt's meta-type system, through which test columns store their cells and
// check their types. The macro specialises a Qt template, so it has to stand at global scope and
// not in the namespace below.
Q_DECLARE_METATYPE(json)

namespace {

// JSON text has no spelling for infinity or NaN, so rows that need one build the value from a
// double instead of parsing it.
const double INF = std::numeric_limits<double>::infinity();
// NaN is unequal even to itself, so it is used only as an input. A result that should be NaN is
// checked with std::isnan, not through an expected column.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Renders a value on one line for a failure message. With its default handler dump throws on
// invalid UTF-8, which would hide the comparison that failed; replace substitutes the bad bytes
// instead. Infinity and NaN both print as null here.
QString shown(const json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

// Qt finds the tests through these private slots, so a new test has to be declared here to run. A
// slot ending in _data is called to fill the table of its partner and is not run as a test.
class TestTokenValues : public QObject {
    Q_OBJECT

private slots:
    void coerce_int_accepts_data();
    void coerce_int_accepts();
    void coerce_int_rejects_data();
    void coerce_int_rejects();
    void coerce_float_accepts_data();
    void coerce_float_accepts();
    void coerce_float_rejects_data();
    void coerce_float_rejects();
    void plain_decimals_read_as_from_chars_data();
    void plain_decimals_read_as_from_chars();
    void conversion_error_names_the_value();
    void truth_data();
    void truth();
    void equality_with_one_data();
    void equality_with_one();
    void ordering_value_data();
    void ordering_value();
    void text_form_data();
    void text_form();
    void describe_data();
    void describe();
    void describe_never_walks_a_deep_value();
    void field_or_tells_absent_from_null();
};

// Reals are cut toward zero, so 10.9 gives 10 and -2.7 gives -2. Text may have white space at both
// ends, one sign, leading zeros, and single underscores between digits.
void TestTokenValues::coerce_int_accepts_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("integer") << json(42) << qint64(42);
    QTest::newRow("negative integer") << json(-3) << qint64(-3);
    // Parsing a non-negative integer makes the library store it as unsigned, while json(42) from
    // an int is stored as signed. This row therefore takes the unsigned path, with 2^63 - 1 as the
    // last value that fits.
    QTest::newRow("largest unsigned that fits")
        << json::parse("9223372036854775807") << std::numeric_limits<qint64>::max();
    QTest::newRow("real truncates down") << json(10.9) << qint64(10);
    QTest::newRow("negative real truncates up") << json(-2.7) << qint64(-2);
    QTest::newRow("true") << json(true) << qint64(1);
    QTest::newRow("false") << json(false) << qint64(0);
    QTest::newRow("underscore between digits") << json("1_000") << qint64(1000);
    QTest::newRow("several underscores") << json("1_2_3") << qint64(123);
    QTest::newRow("blanks around") << json(" 7 ") << qint64(7);
    QTest::newRow("ascii white space") << json("\t\n\v\f\r12\r\n") << qint64(12);
    QTest::newRow("unicode spaces") << json("\u00a0\u300012\u2003") << qint64(12);
    QTest::newRow("plus sign") << json("+5") << qint64(5);
    QTest::newRow("minus zero") << json("-0") << qint64(0);
    QTest::newRow("leading zeros") << json("007") << qint64(7);
    // The magnitude, 2^63, has no positive int64 counterpart. Reading the digits into a qint64
    // first and negating afterwards would overflow on this row.
    QTest::newRow("smallest int64 text")
        << json("-9223372036854775808") << std::numeric_limits<qint64>::min();
}

void TestTokenValues::coerce_int_accepts()
{
    QFETCH(json, value);
    // QFETCH asks for the very type the column was declared with, hence qint64 here and in
    // addColumn.
    QFETCH(qint64, expected);
    QCOMPARE(monitor::coerce_int(value), expected);
}

// Text has to be a whole number from end to end; a valid start such as the 12 in "12.5" is not
// enough. Containers are refused even when they hold a single number.
void TestTokenValues::coerce_int_rejects_data()
{
    QTest::addColumn<json>("value");

    QTest::newRow("null") << json(nullptr);
    QTest::newRow("array") << json::array({ 1 });
    QTest::newRow("object") << json::object();
    // Text is held to a stricter rule than a real: json(10.9) is truncated, but a decimal point or
    // an exponent in text is refused, even where the value is whole, as in 1e3.
    QTest::newRow("decimal text") << json("12.5");
    QTest::newRow("exponent text") << json("1e3");
    QTest::newRow("hex text") << json("0x1A");
    QTest::newRow("empty text") << json("");
    QTest::newRow("blank text") << json("  ");
    QTest::newRow("double underscore") << json("1__0");
    QTest::newRow("leading underscore") << json("_1");
    QTest::newRow("trailing underscore") << json("1_");
    QTest::newRow("sign only") << json("-");
    QTest::newRow("two signs") << json("+-1");
    QTest::newRow("blank after sign") << json("- 5");
    QTest::newRow("blank inside") << json("1 2");
    QTest::newRow("text beyond int64") << json("9223372036854775808");
    // 2^63 still fits an unsigned 64-bit integer, so the parser keeps it exactly. A bare cast to
    // qint64 would wrap it to the smallest negative value instead of failing.
    QTest::newRow("unsigned beyond int64") << json::parse("9223372036854775808");
    // 1e19 is above 2^63, about 9.22e18. Converting an out-of-range, infinite or NaN double to an
    // integer is undefined behaviour in C++, so this row and the next two need a check before the
    // cast.
    QTest::newRow("real beyond int64") << json(1e19);
    QTest::newRow("infinity") << json(INF);
    QTest::newRow("nan") << json(NaN);
    QTest::newRow("word") << json("abc");
}

void TestTokenValues::coerce_int_rejects()
{
    QFETCH(json, value);
    // Passes only for ConversionError or a type derived from it. An exception of the JSON library
    // that got through would fail the row.
    QVERIFY_THROWS_EXCEPTION(ConversionError, monitor::coerce_int(value));
}

// Takes wider text than coerce_int: a point at either end, an exponent, and infinity in any of
// these spellings and cases. Numbers outside the range of double are not refused but become
// infinity or zero.
void TestTokenValues::coerce_float_accepts_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << json(7) << 7.0;
    QTest::newRow("real") << json(0.25) << 0.25;
    QTest::newRow("true") << json(true) << 1.0;
    QTest::newRow("false") << json(false) << 0.0;
    QTest::newRow("exponent") << json("1e3") << 1000.0;
    QTest::newRow("capital exponent, negative") << json("1E-3") << 0.001;
    QTest::newRow("point first") << json(".5") << 0.5;
    QTest::newRow("point last") << json("5.") << 5.0;
    QTest::newRow("minus, point first") << json("-.5") << -0.5;
    QTest::newRow("signed with blanks") << json("  -2.5\n") << -2.5;
    QTest::newRow("plus sign") << json("+1") << 1.0;
    // Without its underscores the text is 10.01e10, that is 100100000000. They are allowed in the
    // whole part, the fraction and the exponent, as long as digits stand on both sides.
    QTest::newRow("underscores everywhere") << json("1_0.0_1e1_0") << 100100000000.0;
    QTest::newRow("INF") << json("INF") << INF;
    QTest::newRow("-Infinity") << json("-Infinity") << -INF;
    QTest::newRow("iNf with plus") << json("+iNf") << INF;
    // std::from_chars reports the same error for a number that is too large and one that is too
    // small, so the direction has to be worked out from the text.
    QTest::newRow("overflow is infinity") << json("1e400") << INF;
    QTest::newRow("negative overflow") << json("-1e400") << -INF;
    // The digits shift the exponent: this is 1e396, still above the largest double of about
    // 1.8e308. In the same way 12345e-400 below is about 1.2e-396, under the smallest subnormal,
    // and gives zero.
    QTest::newRow("small digits, huge exponent") << json("0.0001e400") << INF;
    QTest::newRow("underflow is zero") << json("1e-400") << 0.0;
    QTest::newRow("huge digits, tiny exponent") << json("12345e-400") << 0.0;
    QTest::newRow("leading zeros") << json("000.5") << 0.5;
}

void TestTokenValues::coerce_float_accepts()
{
    QFETCH(json, value);
    QFETCH(double, expected);
    const double actual = monitor::coerce_float(value);
    // Uses == because QCOMPARE compares doubles with a tolerance and would let a near miss pass.
    // Infinities of the same sign compare equal, but so do 0.0 and -0.0. Seventeen digits are
    // enough to tell any two doubles apart in the message.
    QVERIFY2(actual == expected,
        qPrintable(QStringLiteral("%1 gave %2").arg(shown(value)).arg(actual, 0, 'g', 17)));
}

// Amounts and prices are read by a shortcut for plain decimals; every one
// must come out bit for bit as from_chars reads it, on either side of the
// shortcut's limits (15 significant digits, 22 after the point).
void TestTokenValues::plain_decimals_read_as_from_chars_data()
{
    // max_digits bounds the digits drawn for a number, max_places how many of them may follow the
    // point. Each row has its own seed, so its numbers do not depend on which other rows run.
    QTest::addColumn<int>("max_digits");
    QTest::addColumn<int>("max_places");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("amounts") << 9 << 3 << 1u;
    QTest::newRow("prices with twelve places") << 14 << 12 << 2u;
    QTest::newRow("at the digit limit") << 15 << 15 << 3u;
    QTest::newRow("past the digit limit") << 19 << 10 << 4u;
    QTest::newRow("long fractions") << 12 << 26 << 5u;
}

void TestTokenValues::plain_decimals_read_as_from_chars()
{
    QFETCH(int, max_digits);
    QFETCH(int, max_places);
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    const auto pick
        = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::string> texts = { "0", "-0", "-0.000", ".5", "0.1", "0.3", "9.5",
        "999999999999999", "9999999999999999", "9007199254740993", "1234567890.12345",
        "0.0000000000000000000001", "0.00000000000000000000001" };
    for (int i = 0; i < 20'000; ++i) {
        std::string digits;
        for (int n = pick(1, max_digits); n > 0; --n)
            digits += char('0' + pick(0, 9));
        const int places = std::min(pick(0, max_places), int(digits.size()));
        std::string text = pick(0, 3) == 0 ? "-" : "";
        text += digits.substr(0, digits.size() - std::size_t(places));
        if (places > 0) {
            text += '.';
            text += digits.substr(digits.size() - std::size_t(places));
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const double actual = monitor::coerce_float(json(text));
        QVERIFY2(std::memcmp(&actual, &expected, sizeof actual) == 0,
            qPrintable(QStringLiteral("%1 gave %2, not %3")
                           .arg(QString::fromStdString(text))
                           .arg(actual, 0, 'g', 17)
                           .arg(expected, 0, 'g', 17)));
    }
}

// Many of these begin with a readable number. from_chars alone would read 1 from "1e", "1,5" or
// "1__0" and 0 from "0x1A" and stop there, so a conversion has to make sure that nothing is left
// over.
void TestTokenValues::coerce_float_rejects_data()
{
    QTest::addColumn<json>("value");

    QTest::newRow("null") << json(nullptr);
    QTest::newRow("array") << json::array();
    QTest::newRow("object") << json::object({ { "a", 1 } });
    QTest::newRow("empty") << json("");
    QTest::newRow("blanks") << json("  ");
    QTest::newRow("point only") << json(".");
    QTest::newRow("minus only") << json("-");
    QTest::newRow("minus and point") << json("-.");
    QTest::newRow("exponent only") << json("e3");
    QTest::newRow("exponent without digits") << json("1e");
    QTest::newRow("exponent with sign only") << json("1e+");
    // In these four rows the underscore has a digit on one side only, which is not enough next to
    // a point or an e.
    QTest::newRow("underscore before point") << json("1_.5");
    QTest::newRow("underscore after point") << json("1._5");
    QTest::newRow("underscore before exponent") << json("1_e5");
    QTest::newRow("underscore after e") << json("1e_5");
    QTest::newRow("double underscore") << json("1__0");
    QTest::newRow("leading underscore") << json("_1.0");
    QTest::newRow("hex") << json("0x1A");
    QTest::newRow("two points") << json("1.2.3");
    QTest::newRow("real exponent") << json("1e3.5");
    QTest::newRow("comma") << json("1,5");
    QTest::newRow("two signs") << json("--1");
    // A prefix of "infinity" does not count, nor does "nan" with more letters after it; the word
    // has to match as a whole.
    QTest::newRow("inf with tail") << json("infinit");
    QTest::newRow("nan with tail") << json("nana");
    QTest::newRow("word") << json("abc");
}

void TestTokenValues::coerce_float_rejects()
{
    QFETCH(json, value);
    QVERIFY_THROWS_EXCEPTION(ConversionError, monitor::coerce_float(value));
}

// Catches the exception by hand because the throwing macro checks only the type, not the message.
// The NaN results are checked here because the == in coerce_float_accepts could never hold for
// them.
void TestTokenValues::conversion_error_names_the_value()
{
    try {
        monitor::coerce_float(json("abc"));
        // QFAIL records the failure and leaves the function, so a missing exception cannot pass
        // unnoticed.
        QFAIL("no ConversionError");
    } catch (const ConversionError& error) {
        QVERIFY2(QByteArray(error.what()).contains("abc"), error.what());
    }
    QVERIFY(std::isnan(monitor::coerce_float(json("nan"))));
    QVERIFY(std::isnan(monitor::coerce_float(json(" -NaN "))));
}

// Null, false, empty text, empty containers and zero in its various forms are false. Contents are
// not looked into: the text "0", a single blank, [false] and {"a": null} are all true because they
// are not empty.
void TestTokenValues::truth_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("null") << json(nullptr) << false;
    QTest::newRow("false") << json(false) << false;
    QTest::newRow("true") << json(true) << true;
    QTest::newRow("integer zero") << json(0) << false;
    QTest::newRow("real zero") << json(0.0) << false;
    QTest::newRow("negative real zero") << json(-0.0) << false;
    QTest::newRow("unsigned") << json::parse("5") << true;
    QTest::newRow("negative") << json(-1) << true;
    // NaN is unequal to zero, so it counts as true.
    QTest::newRow("nan") << json(NaN) << true;
    QTest::newRow("empty text") << json("") << false;
    QTest::newRow("text 0") << json("0") << true;
    QTest::newRow("blank text") << json(" ") << true;
    QTest::newRow("empty array") << json::array() << false;
    QTest::newRow("array of false") << json::array({ false }) << true;
    QTest::newRow("empty object") << json::object() << false;
    QTest::newRow("object") << json::object({ { "a", nullptr } }) << true;
}

void TestTokenValues::truth()
{
    QFETCH(json, value);
    QFETCH(bool, expected);
    QCOMPARE(monitor::is_truthy(value), expected);
}

// Compares by numeric value across signed, unsigned and real, and true counts as 1. Nothing is
// converted or rounded first: the text "1", which coerce_float would accept, is not equal to one,
// and neither is 0.999.
void TestTokenValues::equality_with_one_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("integer 1") << json(1) << true;
    QTest::newRow("unsigned 1") << json::parse("1") << true;
    QTest::newRow("real 1.0") << json(1.0) << true;
    QTest::newRow("true") << json(true) << true;
    QTest::newRow("false") << json(false) << false;
    QTest::newRow("integer 2") << json(2) << false;
    QTest::newRow("real 0.999") << json(0.999) << false;
    QTest::newRow("text 1") << json("1") << false;
    QTest::newRow("null") << json(nullptr) << false;
    QTest::newRow("array of 1") << json::array({ 1 }) << false;
}

void TestTokenValues::equality_with_one()
{
    QFETCH(json, value);
    QFETCH(bool, expected);
    QCOMPARE(monitor::equals_one(value), expected);
}

void TestTokenValues::ordering_value_data()
{
    QTest::addColumn<json>("value");
    // Where throws is true the test never looks at expected, but the row still has to fill that
    // column.
    QTest::addColumn<bool>("throws");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << json(-4) << false << -4.0;
    QTest::newRow("real") << json(0.95) << false << 0.95;
    QTest::newRow("true") << json(true) << false << 1.0;
    QTest::newRow("false") << json(false) << false << 0.0;
    QTest::newRow("null") << json(nullptr) << true << 0.0;
    // Stricter than coerce_float, which accepts such text: only numbers and booleans can be
    // ordered.
    QTest::newRow("numeric text") << json("0.5") << true << 0.0;
    QTest::newRow("array") << json::array() << true << 0.0;
    QTest::newRow("object") << json::object() << true << 0.0;
}

void TestTokenValues::ordering_value()
{
    QFETCH(json, value);
    QFETCH(bool, throws);
    QFETCH(double, expected);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(ConversionError, monitor::ordering_value(value));
    else
        QCOMPARE(monitor::ordering_value(value), expected);
}

// Text comes back as it is, without quotes or trimming. A real keeps a point or an exponent, so
// 12.0 stays distinct from the integer 12, and its digits are the shortest that read back to the
// same double. It is positional from 1e-4 up to just below 1e16, and otherwise has a signed
// exponent of at least two digits.
void TestTokenValues::text_form_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text unchanged") << json(" 1_000 ") << QStringLiteral(" 1_000 ");
    QTest::newRow("integer") << json(12) << QStringLiteral("12");
    QTest::newRow("negative integer") << json(-7) << QStringLiteral("-7");
    QTest::newRow("largest unsigned")
        << json::parse("18446744073709551615") << QStringLiteral("18446744073709551615");
    QTest::newRow("whole real") << json(12.0) << QStringLiteral("12.0");
    QTest::newRow("negative zero") << json(-0.0) << QStringLiteral("-0.0");
    QTest::newRow("tenth") << json(0.1) << QStringLiteral("0.1");
    QTest::newRow("fraction") << json(1234.5) << QStringLiteral("1234.5");
    QTest::newRow("1e-4 stays positional") << json(0.0001) << QStringLiteral("0.0001");
    QTest::newRow("2.5e-4 stays positional") << json(0.00025) << QStringLiteral("0.00025");
    QTest::newRow("1e-5 goes exponent") << json(0.00001) << QStringLiteral("1e-05");
    QTest::newRow("1.5e-5") << json(0.000015) << QStringLiteral("1.5e-05");
    QTest::newRow("negative 1.5e-7") << json(-1.5e-7) << QStringLiteral("-1.5e-07");
    QTest::newRow("1e15 positional") << json(1e15) << QStringLiteral("1000000000000000.0");
    // Doubles of this size are 2 apart, so this is the last one before 1e16, where the exponent
    // form begins.
    QTest::newRow("just below 1e16")
        << json(9999999999999998.0) << QStringLiteral("9999999999999998.0");
    QTest::newRow("digits to 1e14")
        << json(123456789012345.6) << QStringLiteral("123456789012345.6");
    QTest::newRow("1e16 goes exponent") << json(1e16) << QStringLiteral("1e+16");
    QTest::newRow("1.5e16") << json(1.5e16) << QStringLiteral("1.5e+16");
    QTest::newRow("three-digit exponent") << json(1e100) << QStringLiteral("1e+100");
    QTest::newRow("largest double")
        << json(1.7976931348623157e308) << QStringLiteral("1.7976931348623157e+308");
    QTest::newRow("smallest subnormal") << json(5e-324) << QStringLiteral("5e-324");
    // Built apart from the library's serialiser, which would write null for infinity and NaN.
    QTest::newRow("infinity") << json(-INF) << QStringLiteral("-inf");
    QTest::newRow("nan") << json(NaN) << QStringLiteral("nan");
    QTest::newRow("true") << json(true) << QStringLiteral("true");
    QTest::newRow("null") << json(nullptr) << QStringLiteral("null");
    QTest::newRow("array") << json::array({ 1, "a" }) << QStringLiteral("[1,\"a\"]");
    QTest::newRow("object") << json { { "k", nullptr } } << QStringLiteral("{\"k\":null}");
    // Short flat containers are written out as compact JSON. Long ones, and those holding another
    // container, give only their kind and size, so the text stays bounded.
    QTest::newRow("long array shows its size")
        << json(std::vector<int>(300, 1)) << QStringLiteral("array of 300 elements");
    QTest::newRow("nested array shows its size")
        << json::array({ json::array({ 1 }) }) << QStringLiteral("array of 1 element");
    // 61 characters is one more than describe below still quotes whole.
    QTest::newRow("object with a long text shows its size")
        << json { { "k", std::string(61, 'x') } } << QStringLiteral("object of 1 member");
}

void TestTokenValues::text_form()
{
    QFETCH(json, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(monitor::text_form(value)), expected);
}

// What an error message quotes of a received value: cut before serialising.
void TestTokenValues::describe_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<QString>("expected");

    const std::string sixty(60, 'a');
    QTest::newRow("integer") << json(12) << QStringLiteral("number 12");
    // The first word is the kind and the second the value as JSON, so null appears twice.
    QTest::newRow("null") << json(nullptr) << QStringLiteral("null null");
    QTest::newRow("short text") << json("12.5") << QStringLiteral("string \"12.5\"");
    QTest::newRow("text with a newline, escaped")
        << json("a\nb") << QStringLiteral("string \"a\\nb\"");
    QTest::newRow("text at the limit")
        << json(sixty) << QStringLiteral("string \"%1\"").arg(QString::fromStdString(sixty));
    // Only the first 60 bytes are quoted, with the full length in front and the dots outside the
    // quotes, so that a cut text cannot be taken for a whole one.
    QTest::newRow("ten megabytes of text")
        << json(std::string(10'000'000, 'a'))
        << QStringLiteral("string of 10000000 bytes \"%1\"...").arg(QString::fromStdString(sixty));
    QTest::newRow("empty array") << json::array() << QStringLiteral("array of 0 elements");
    QTest::newRow("array") << json::array({ 1, 2 }) << QStringLiteral("array of 2 elements");
    QTest::newRow("object") << json { { "website", "x" } } << QStringLiteral("object of 1 member");
}

void TestTokenValues::describe()
{
    QFETCH(json, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(monitor::describe(value)), expected);
}

// A million levels would overflow the stack of anything that recursed; the
// failures that quote the value stay short.
void TestTokenValues::describe_never_walks_a_deep_value()
{
    json deep = 1;
    // Moving keeps each step cheap. Copying would walk all levels built so far, recursing deeper
    // each time until the test itself ran out of stack.
    for (int level = 0; level < 1'000'000; ++level)
        deep = json::array({ std::move(deep) });
    QCOMPARE(QString::fromStdString(monitor::describe(deep)), QStringLiteral("array of 1 element"));
    QCOMPARE(
        QString::fromStdString(monitor::text_form(deep)), QStringLiteral("array of 1 element"));
    try {
        monitor::coerce_float(deep);
        QFAIL("no exception");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("coerce_float: cannot convert array of 1 element"));
    }
}

// A field that is present but null is returned as null; the fallback is only for a missing key. A
// value that is no object has no fields, so it gives the fallback as well instead of throwing.
void TestTokenValues::field_or_tells_absent_from_null()
{
    const json fallback = 5;
    const json record = { { "present", nullptr }, { "count", 3 } };
    QCOMPARE(monitor::field_or(record, "absent", fallback), fallback);
    QVERIFY(monitor::field_or(record, "present", fallback).is_null());
    QCOMPARE(monitor::field_or(record, "count", fallback), json(3));
    QCOMPARE(monitor::field_or(json::array({ 1 }), "count", fallback), fallback);
}

// No application object is created, as nothing here needs an event loop. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestTokenValues)
#include "tst_token_values.moc"
