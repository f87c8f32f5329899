// The backtest's CSV lines through the field writer it shares with the alert
// record: RFC 4180 quoting for every field, and market texts that would run
// as formulas guarded, while the report's own texts are left as they are.

#include <QtTest>

#include "backtest/csv_text.h"

using namespace monitor;

class CsvTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("as_market_text");
        QTest::addColumn<QString>("as_own_text");
        QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                                 << "\"'=HYPERLINK(\"\"x\"\")\""
                                 << "\"=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+1"
                              << "'+1"
                              << "+1";
        QTest::newRow("minus") << "-1"
                               << "'-1"
                               << "-1";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)"
                            << "@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx"
                             << "\tx";
        QTest::newRow("carriage return") << "\rx"
                                         << "\"'\rx\""
                                         << "\"\rx\"";
        QTest::newRow("plain name") << "Doge 狗"
                                    << "Doge 狗"
                                    << "Doge 狗";
        QTest::newRow("a sign inside") << "a=b"
                                       << "a=b"
                                       << "a=b";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\""
                               << "\"a,b\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\""
                                   << "\"a\nb\"";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void a_line()
    {
        QFETCH(QString, text);
        QFETCH(QString, as_market_text);
        QFETCH(QString, as_own_text);
        const std::string field = text.toStdString();
        QCOMPARE(QString::fromStdString(csv_line({ field, field }, { true, false })),
            as_market_text + QLatin1Char(',') + as_own_text + QStringLiteral("\r\n"));
    }
};

QTEST_APPLESS_MAIN(CsvTextTest)
#include "tst_csv_text.moc"
