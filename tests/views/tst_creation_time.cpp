#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "views/creation_time.h"

using monitor::creation_clock_text;

class TestCreationTime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clock_text_data();
    void clock_text();
};

// A zone far from UTC+8, with daylight saving: a clock that followed the
// machine's zone would show different times.
void TestCreationTime::initTestCase()
{
    qputenv("TZ", "America/New_York");
    tzset();
}

void TestCreationTime::clock_text_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");

    constexpr qint64 HOUR = 3600 * 1000;
    QTest::newRow("epoch") << qint64(0) << QStringLiteral("08:00:00");
    QTest::newRow("999 ms dropped, not rounded") << qint64(999) << QStringLiteral("08:00:00");
    QTest::newRow("1000 ms") << qint64(1000) << QStringLiteral("08:00:01");
    QTest::newRow("22:13:20 UTC") << qint64(80'000'000) << QStringLiteral("06:13:20");
    QTest::newRow("16:00:00 UTC is midnight at +8") << 16 * HOUR << QStringLiteral("00:00:00");
    QTest::newRow("15:59:59.999 UTC") << 16 * HOUR - 1 << QStringLiteral("23:59:59");
    // 2024-07-01T12:34:56.789Z, inside New York's daylight saving time.
    QTest::newRow("summer 2024") << qint64(1'719'837'296'789) << QStringLiteral("20:34:56");
    // 2024-01-15T03:04:05Z, in New York's winter time.
    QTest::newRow("winter 2024") << qint64(1'705'287'845'000) << QStringLiteral("11:04:05");
    // 3000-01-01T00:00:00Z.
    QTest::newRow("year 3000") << qint64(32'503'680'000'000) << QStringLiteral("08:00:00");
    // Before 1970 the milliseconds still drop toward the past.
    QTest::newRow("one ms before the epoch") << qint64(-1) << QStringLiteral("07:59:59");
    QTest::newRow("one s before the epoch") << qint64(-1000) << QStringLiteral("07:59:59");
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << QStringLiteral("15:12:55");
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << QStringLiteral("00:47:04");
}

void TestCreationTime::clock_text()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(creation_clock_text(milliseconds), text);
}

QTEST_MAIN(TestCreationTime)
#include "tst_creation_time.moc"
