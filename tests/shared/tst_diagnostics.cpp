// What a received text becomes inside a diagnostic line.

#include <QtTest>

#include "shared/diagnostics.h"

using namespace monitor;

class DiagnosticsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void one_line_text_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain text unchanged")
            << QStringLiteral("coerce_float: cannot convert string \"abc\"")
            << QStringLiteral("coerce_float: cannot convert string \"abc\"");
        QTest::newRow("Chinese and emoji unchanged")
            << QStringLiteral("新币 ✅ 🚀") << QStringLiteral("新币 ✅ 🚀");
        QTest::newRow("backslash unchanged") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
        QTest::newRow("newline") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\rb");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
        QTest::newRow("escape sequence")
            << QStringLiteral("\x1b[2J") << QStringLiteral("\\u001b[2J");
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\u0000");
        QTest::newRow("unit separator") << QString(QChar(0x1f)) << QStringLiteral("\\u001f");
        QTest::newRow("DEL and C1 next line")
            << QString(QChar(0x7f)) + QChar(0x85) << QStringLiteral("\\u007f\\u0085");
        QTest::newRow("line and paragraph separators")
            << QString(QChar(0x2028)) + QChar(0x2029) << QStringLiteral("\\u2028\\u2029");
        QTest::newRow("200 characters kept")
            << QString(200, QLatin1Char('a')) << QString(200, QLatin1Char('a'));
        QTest::newRow("201 characters cut") << QString(
            201, QLatin1Char('a')) << QString(200, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("escape never split at the cut") << QString(199, QLatin1Char('a'))
                + QLatin1Char('\n') << QString(199, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("escape that ends at the cut kept") << QString(198, QLatin1Char('a'))
                + QLatin1Char('\n') << QString(198, QLatin1Char('a')) + QStringLiteral("\\n");
        QTest::newRow("surrogate pair never split at the cut") << QString(199, QLatin1Char('a'))
                + QStringLiteral("🚀") << QString(199, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("a megabyte of newlines") << QString(1 << 20,
            QLatin1Char('\n')) << QStringLiteral("\\n").repeated(100) + QStringLiteral("...");
    }

    void one_line_text()
    {
        QFETCH(QString, received);
        QFETCH(QString, expected);
        QCOMPARE(monitor::one_line_text(received), expected);
    }
};

QTEST_GUILESS_MAIN(DiagnosticsTest)
#include "tst_diagnostics.moc"
