// The detail window's value axes: where their ticks fall for a run of
// figures, and how each tick reads, against tables of values.

#include <QtTest>

#include "views/chart_axis.h"

using namespace monitor;

Q_DECLARE_METATYPE(AxisForm)

class ChartAxisTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<AxisForm>("form");
        QTest::addColumn<QString>("expected");

        const AxisForm compact = AxisForm::compact;
        const AxisForm plain = AxisForm::plain;
        QTest::newRow("market cap in K") << 775499.0 << 50000.0 << compact << "775K";
        QTest::newRow("K ticks a fifth apart") << 460000.0 << 20000.0 << compact << "460K";
        QTest::newRow("M with one decimal") << 1200000.0 << 100000.0 << compact << "1.2M";
        QTest::newRow("M on whole steps") << 3000000.0 << 1000000.0 << compact << "3M";
        QTest::newRow("B") << 2500000000.0 << 500000000.0 << compact << "2.5B";
        QTest::newRow("holders below a thousand") << 600.0 << 50.0 << compact << "600";
        QTest::newRow("holders in K") << 1500.0 << 500.0 << compact << "1.5K";
        QTest::newRow("zero of a K axis") << 0.0 << 5000.0 << compact << "0";
        QTest::newRow("zero is never negative") << -1e-12 << 5000.0 << compact << "0";
        QTest::newRow("small step under a large value")
            << 1000000.0 << 5000.0 << compact << "1.000M";
        QTest::newRow("price, 7 decimals") << 5.0e-6 << 2.0e-7 << plain << "0.0000050";
        QTest::newRow("price, its next tick") << 5.2e-6 << 2.0e-7 << plain << "0.0000052";
        QTest::newRow("price above one") << 1.25 << 0.05 << plain << "1.25";
        QTest::newRow("buys, whole") << 40.0 << 10.0 << plain << "40";
        QTest::newRow("share in percent") << 12.5 << 0.5 << plain << "12.5";
        QTest::newRow("score") << 87.5 << 0.5 << plain << "87.5";
        QTest::newRow("negative figure") << -20.0 << 10.0 << plain << "-20";
    }

    void labels()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(AxisForm, form);
        QFETCH(QString, expected);
        QCOMPARE(axis_label(value, step, form), expected);
    }

    void ticks_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("step");

        // The market-cap chart that showed a tick at -2062.
        QTest::newRow("market cap from 1,000")
            << 1000.0 << 775499.0 << 0.0 << 1000000.0 << 200000.0;
        QTest::newRow("from zero") << 0.0 << 40.0 << 0.0 << 50.0 << 10.0;
        QTest::newRow("flat zero") << 0.0 << 0.0 << 0.0 << 0.5 << 0.1;
        QTest::newRow("flat value") << 500.0 << 500.0 << 440.0 << 560.0 << 20.0;
        QTest::newRow("flat price") << 5.31e-6 << 5.31e-6 << 4.5e-6 << 6.0e-6 << 5.0e-7;
        QTest::newRow("negative figures keep their range")
            << -30.0 << 10.0 << -40.0 << 20.0 << 10.0;
    }

    void ticks()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, bottom);
        QFETCH(double, top);
        QFETCH(double, step);
        const AxisTicks ticks = value_axis_ticks(low, high);
        QVERIFY2(qFuzzyCompare(ticks.step, step), qPrintable(QString::number(ticks.step)));
        QVERIFY2(qFuzzyCompare(1.0 + ticks.bottom, 1.0 + bottom),
            qPrintable(QString::number(ticks.bottom)));
        QVERIFY2(qFuzzyCompare(ticks.top, top), qPrintable(QString::number(ticks.top)));
        // The figures lie within, the ticks run end to end a step apart.
        QVERIFY(ticks.bottom <= low && high <= ticks.top);
        QCOMPARE(ticks.values.front(), ticks.bottom);
        QVERIFY(qFuzzyCompare(ticks.values.back(), ticks.top));
        if (low >= 0.0)
            QVERIFY(ticks.bottom >= 0.0);
    }

    // Neighbouring ticks never read the same, whatever the figures.
    void neighbouring_labels_differ_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<AxisForm>("form");
        QTest::newRow("a rising market cap") << 498000.0 << 512000.0 << AxisForm::compact;
        QTest::newRow("a wide market cap") << 3000.0 << 2.4e9 << AxisForm::compact;
        QTest::newRow("a tiny price") << 1.0e-9 << 1.3e-9 << AxisForm::plain;
        QTest::newRow("holders near a thousand") << 990.0 << 1010.0 << AxisForm::compact;
    }

    void neighbouring_labels_differ()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(AxisForm, form);
        const AxisTicks ticks = value_axis_ticks(low, high);
        QStringList labels;
        for (const double value : ticks.values)
            labels << axis_label(value, ticks.step, form);
        QCOMPARE(labels.removeDuplicates(), 0);
        QVERIFY2(labels.size() >= 3 && labels.size() <= 7, qPrintable(labels.join(u' ')));
    }
};

QTEST_MAIN(ChartAxisTest)
#include "tst_chart_axis.moc"
