/*
 * Pins down the exact texts that four number formatting functions return. Each _data slot fills a
 * table of inputs and expected texts, and Qt Test runs the slot of the matching name once per row,
 * reading the columns back by name. The rows gather around the points where a small change in
 * rounding or branching would show: ties, unit bounds, negatives, infinities and NaN.
 * format_number is fed parsed JSON, while the other three functions take a plain double.
 */
#include <QTest>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "views/number_format.h"

using namespace monitor;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class TestNumberFormat : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its rows through the _data suffix, so both slots must be renamed
    // together.
    void format_number_texts_data();
    void format_number_texts();
    void percent_texts_data();
    void percent_texts();
    void price_texts_data();
    void price_texts();
    void score_texts_data();
    void score_texts();
};

// The field value goes in as JSON text, so integers, reals, strings and null
// reach format_number with the kind they have on the wire.
void TestNumberFormat::format_number_texts_data()
{
    // The column names and types must match the QFETCH lines of format_number_texts, or the fetch
    // fails at run time.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("below a thousand") << QByteArray("999") << QStringLiteral("999");
    // 999.5 is still below 1000 when the unit is chosen, so it gets none; rounding then gives
    // 1000, written with a comma instead of as 1.00K.
    QTest::newRow("tie rounds up to even") << QByteArray("999.5") << QStringLiteral("1,000");
    QTest::newRow("tie rounds down to even") << QByteArray("998.5") << QStringLiteral("998");
    QTest::newRow("half rounds to even zero") << QByteArray("0.5") << QStringLiteral("0");
    QTest::newRow("one and a half") << QByteArray("1.5") << QStringLiteral("2");
    QTest::newRow("zero") << QByteArray("0") << QStringLiteral("0");
    // Rounding -0.3 gives a negative zero, whose sign must not reach the text.
    QTest::newRow("small negative is no -0") << QByteArray("-0.3") << QStringLiteral("0");
    QTest::newRow("thousand bound") << QByteArray("1000") << QStringLiteral("1.00K");
    QTest::newRow("million bound") << QByteArray("1000000") << QStringLiteral("1.00M");
    QTest::newRow("billion bound") << QByteArray("1000000000") << QStringLiteral("1.00B");
    // JSON reads 1e9 as a real and 1000000000 as an integer; both kinds must give the same text.
    QTest::newRow("billion as real") << QByteArray("1e9") << QStringLiteral("1.00B");
    // The value is below a million, so it is divided by 1000; 999.999999 then rounds to 1000.00
    // and the unit stays K.
    QTest::newRow("unit before rounding K")
        << QByteArray("999999.999") << QStringLiteral("1000.00K");
    QTest::newRow("unit before rounding M")
        << QByteArray("999999999.9") << QStringLiteral("1000.00M");
    QTest::newRow("no unit above B") << QByteArray("1e15") << QStringLiteral("1000000.00B");
    // 1.125 and 1.375 are exact in binary, so these are true ties: the last digit goes to the even
    // 2 and the even 8.
    QTest::newRow("two-decimal tie to even") << QByteArray("1125") << QStringLiteral("1.12K");
    QTest::newRow("two-decimal tie up to even") << QByteArray("1375") << QStringLiteral("1.38K");
    // 1005 / 1000 is 1.00499999999999989... as a double: rounds down.
    QTest::newRow("rounded from the exact double") << QByteArray("1005") << QStringLiteral("1.00K");
    QTest::newRow("numeric string") << QByteArray("\"50000\"") << QStringLiteral("50.00K");
    QTest::newRow("string with blanks and underscore")
        << QByteArray("\" 2_500 \"") << QStringLiteral("2.50K");
    // Negative values get no unit whatever their size; they are rounded to a whole number and
    // grouped by thousands.
    QTest::newRow("negative thousands") << QByteArray("-5000") << QStringLiteral("-5,000");
    QTest::newRow("negative million") << QByteArray("-1000000") << QStringLiteral("-1,000,000");
    QTest::newRow("negative tie to even")
        << QByteArray("-1234567.5") << QStringLiteral("-1,234,568");
    QTest::newRow("negative tie down to even") << QByteArray("-999.5") << QStringLiteral("-1,000");
    // This value does not fit a 64-bit integer, so the digits cannot come from a conversion to
    // one.
    QTest::newRow("huge negative, every digit")
        << QByteArray("-1e20") << QStringLiteral("-100,000,000,000,000,000,000");
    // 2^64 - 1 exceeds the signed 64-bit range, so reading it as signed would turn it negative and
    // lose the unit.
    QTest::newRow("largest unsigned integer")
        << QByteArray("18446744073709551615") << QStringLiteral("18446744073.71B");
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("1");
    QTest::newRow("false") << QByteArray("false") << QStringLiteral("0");
    // Null, unparsable text and containers all give 0 instead of an exception.
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("0");
    QTest::newRow("text that is no number") << QByteArray("\"abc\"") << QStringLiteral("0");
    QTest::newRow("empty text") << QByteArray("\"\"") << QStringLiteral("0");
    QTest::newRow("array") << QByteArray("[1]") << QStringLiteral("0");
    QTest::newRow("object") << QByteArray("{\"a\": 1}") << QStringLiteral("0");
    // Infinity passes the billion bound and stays infinite after the division, so the unit is
    // still appended. Negative infinity and NaN get no unit.
    QTest::newRow("infinity is at least a billion")
        << QByteArray("\"inf\"") << QStringLiteral("infB");
    QTest::newRow("negative infinity") << QByteArray("\"-Infinity\"") << QStringLiteral("-inf");
    QTest::newRow("nan") << QByteArray("\"NaN\"") << QStringLiteral("nan");
}

void TestNumberFormat::format_number_texts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(format_number(nlohmann::json::parse(json.toStdString())), expected);
}

void TestNumberFormat::percent_texts_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two decimals") << 0.1234 << QStringLiteral("12.34%");
    QTest::newRow("half") << 0.5 << QStringLiteral("50.00%");
    QTest::newRow("whole") << 1.0 << QStringLiteral("100.00%");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00%");
    QTest::newRow("rounds up") << 0.123456 << QStringLiteral("12.35%");
    // 0.00125 * 100 is the double 0.125, a tie that goes to the even 0.12.
    QTest::newRow("tie to even") << 0.00125 << QStringLiteral("0.12%");
    // Fractions outside 0 to 1 are not clamped: 2.5 becomes 250.00%.
    QTest::newRow("above one") << 2.5 << QStringLiteral("250.00%");
    QTest::newRow("negative") << -0.0312 << QStringLiteral("-3.12%");
    QTest::newRow("infinity") << INF << QStringLiteral("inf%");
    QTest::newRow("negative infinity") << -INF << QStringLiteral("-inf%");
    // NaN can be tested here because the comparison is between texts; as a number it would not
    // equal itself.
    QTest::newRow("nan") << NaN << QStringLiteral("nan%");
}

void TestNumberFormat::percent_texts()
{
    QFETCH(double, fraction);
    QFETCH(QString, expected);
    QCOMPARE(percent_text(fraction), expected);
}

void TestNumberFormat::price_texts_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("expected");

    // The ninth decimal is 5 with more digits after it, so 0.00001234|5678 rounds up to
    // 0.00001235.
    QTest::newRow("eight decimals rounded") << 0.000012345678 << QStringLiteral("0.00001235");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00000000");
    QTest::newRow("whole") << 3.0 << QStringLiteral("3.00000000");
    QTest::newRow("below the last digit") << 4e-9 << QStringLiteral("0.00000000");
    // The double nearest 5e-9 lies just above it, so it rounds up.
    QTest::newRow("exact double decides") << 5e-9 << QStringLiteral("0.00000001");
    // Prices carry no thousands separators, unlike the whole numbers of format_number.
    QTest::newRow("large") << 123456.123456789 << QStringLiteral("123456.12345679");
    QTest::newRow("infinity") << INF << QStringLiteral("inf");
    QTest::newRow("negative infinity") << -INF << QStringLiteral("-inf");
    QTest::newRow("nan") << NaN << QStringLiteral("nan");
}

void TestNumberFormat::price_texts()
{
    QFETCH(double, price);
    QFETCH(QString, expected);
    QCOMPARE(price_text(price), expected);
}

void TestNumberFormat::score_texts_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("expected");

    // 44.5 and 45.5 are both exact doubles, and together they tell ties-to-even from always
    // rounding half up, which would give 45 for the first.
    QTest::newRow("tie down to even") << 44.5 << QStringLiteral("44");
    QTest::newRow("tie up to even") << 45.5 << QStringLiteral("46");
    QTest::newRow("rounds up") << 37.8 << QStringLiteral("38");
    QTest::newRow("rounds down") << 51.4 << QStringLiteral("51");
    QTest::newRow("whole") << 37.0 << QStringLiteral("37");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("half is zero") << 0.5 << QStringLiteral("0");
    QTest::newRow("hundred") << 100.0 << QStringLiteral("100");
    QTest::newRow("small negative is no -0") << -0.4 << QStringLiteral("0");
    // The tie at -2.5 goes to the even -2, the same rule as for positive scores.
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2");
    QTest::newRow("infinity") << INF << QStringLiteral("inf");
    QTest::newRow("nan") << NaN << QStringLiteral("nan");
}

void TestNumberFormat::score_texts()
{
    QFETCH(double, score);
    QFETCH(QString, expected);
    QCOMPARE(score_text(score), expected);
}

// Runs without a GUI application, since only texts are compared. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_number_format.moc"
