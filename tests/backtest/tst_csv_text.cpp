// CSV as a spreadsheet reads it: RFC 4180 quoting, and market texts that
// would run as formulas guarded.

#include <QtTest>

#include "backtest/csv_text.h"

using namespace monitor;

class CsvTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guarded_market_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("guarded");
        QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                                 << "'=HYPERLINK(\"x\")";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        QTest::newRow("minus") << "-1"
                               << "'-1";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("carriage return") << "\rx"
                                         << "'\rx";
        QTest::newRow("plain name") << "Doge 狗"
                                    << "Doge 狗";
        QTest::newRow("a sign inside") << "a=b"
                                       << "a=b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void guarded_market_text()
    {
        QFETCH(QString, text);
        QFETCH(QString, guarded);
        QCOMPARE(QString::fromStdString(monitor::guarded_market_text(text.toStdString())), guarded);
    }

    void csv_field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quote doubled") << "say \"hi\""
                                       << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        QTest::newRow("Chinese") << "未结束"
                                 << "未结束";
    }
    void csv_field()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(QString::fromStdString(monitor::csv_field(text.toStdString())), field);
    }

    void a_line_ends_in_crlf()
    {
        QCOMPARE(csv_line({ "a", "b,c", "" }), std::string("a,\"b,c\",\r\n"));
    }
};

QTEST_APPLESS_MAIN(CsvTextTest)
#include "tst_csv_text.moc"
