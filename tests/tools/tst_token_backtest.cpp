// token-backtest as a trader runs it: its exit status, the summary and rows
// on stdout, progress and mistakes on stderr, the CSV it writes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString FIXTURE = QStringLiteral(MONITOR_TEST_DATA_DIR "/fixtures/backtest/market.jsonl");

struct Run {
    int exit_code = -1;
    QString out;
    QString err;
};

Run run_backtest(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TOKEN_BACKTEST_PATH), arguments);
    process.waitForFinished(30000);
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TokenBacktestTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // {dir} and {fixture} stand for the test's folder and the fixture recording.
    QStringList expanded(const QStringList& arguments) const
    {
        QStringList out;
        for (QString argument : arguments)
            out << argument.replace(QStringLiteral("{dir}"), dir_.path())
                       .replace(QStringLiteral("{fixture}"), FIXTURE);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        write_file(dir_.filePath(QStringLiteral("liquid.ini")), "[rule]\nmin_liquidity=10000\n");
        write_file(dir_.filePath(QStringLiteral("bad-rule.ini")), "[rule]\nmin_score=200\n");
        write_file(dir_.filePath(QStringLiteral("text.jsonl")), "just some text\n");
    }

    void exit_status_and_words_data()
    {
        QTest::addColumn<QString>("arguments");  // split at spaces
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("on_stdout");  // a pattern
        QTest::addColumn<QString>("on_stderr");
        QTest::newRow("no recording") << QStringLiteral("") << 2 << QStringLiteral("")
                                      << QStringLiteral("no recording given");
        QTest::newRow("unknown option")
            << QStringLiteral("--fast {fixture}") << 2 << QStringLiteral("")
            << QStringLiteral("unknown option --fast");
        QTest::newRow("unknown preset")
            << QStringLiteral("--preset loose {fixture}") << 2 << QStringLiteral("")
            << QStringLiteral("unknown preset loose");
        QTest::newRow("two rules")
            << QStringLiteral("--preset all --rule {dir}/liquid.ini {fixture}") << 2
            << QStringLiteral("") << QStringLiteral("one rule only");
        QTest::newRow("an option without its value")
            << QStringLiteral("{fixture} --csv") << 2 << QStringLiteral("")
            << QStringLiteral("--csv needs a value");
        QTest::newRow("a missing recording") << QStringLiteral("{fixture} {dir}/missing.jsonl") << 1
                                             << QStringLiteral("") << QStringLiteral("cannot read");
        QTest::newRow("a folder") << QStringLiteral("{dir}") << 1 << QStringLiteral("")
                                  << QStringLiteral("not a regular file");
        QTest::newRow("not a recording")
            << QStringLiteral("{dir}/text.jsonl") << 1 << QStringLiteral("")
            << QStringLiteral("not a recording (line 1");
        QTest::newRow("a missing rule file")
            << QStringLiteral("--rule {dir}/none.ini {fixture}") << 1 << QStringLiteral("")
            << QStringLiteral("cannot read rule file");
        QTest::newRow("a rule out of range")
            << QStringLiteral("--rule {dir}/bad-rule.ini {fixture}") << 1 << QStringLiteral("")
            << QStringLiteral("out of range");
        QTest::newRow("the rule of a file")
            << QStringLiteral("--rule {dir}/liquid.ini {fixture}") << 0
            << QStringLiteral("命中率 +66.7% \\(2 / 3\\)") << QStringLiteral("100% read");
        QTest::newRow("the default preset")
            << QStringLiteral("{fixture}") << 0 << QStringLiteral("严格防跑路")
            << QStringLiteral("100% read");
        QTest::newRow("a second rule side by side")
            << QStringLiteral("--preset all --compare {dir}/liquid.ini {fixture}") << 0
            << QStringLiteral("全部候选 +liquid.ini") << QStringLiteral("");
        QTest::newRow("an unwritable CSV")
            << QStringLiteral("--csv {dir}/no/such/folder.csv {fixture}") << 1 << QStringLiteral("")
            << QStringLiteral("cannot write");
    }
    void exit_status_and_words()
    {
        QFETCH(QString, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, on_stdout);
        QFETCH(QString, on_stderr);
        const Run run
            = run_backtest(expanded(arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(on_stdout.isEmpty() || run.out.contains(QRegularExpression(on_stdout)),
            qPrintable(run.out));
        QVERIFY2(run.err.contains(on_stderr), qPrintable(run.err));
        // Standard output carries the report alone.
        QVERIFY(!run.out.contains(QStringLiteral("token-backtest:")));
        if (exit_code != 0)
            QVERIFY(!run.out.contains(QStringLiteral("提醒的代币")));
    }

    void the_report_names_every_announced_token()
    {
        const Run run = run_backtest(
            expanded(QStringLiteral("--rule {dir}/liquid.ini {fixture}").split(QLatin1Char(' '))));
        QCOMPARE(run.exit_code, 0);
        for (const char* name : { "Token A", "Token B", "Token E", "Token F" })
            QVERIFY2(run.out.contains(QLatin1String(name)), name);
        QVERIFY(!run.out.contains(QStringLiteral("Token C")));
        QVERIFY(run.out.contains(QStringLiteral("中途发现")));
        QVERIFY(run.out.contains(QStringLiteral("未结束")));
        QVERIFY(run.out.contains(QStringLiteral("重连 2026-01-01 08:16:40")));
    }

    void the_csv_holds_one_row_per_announced_token()
    {
        const QString csv = dir_.filePath(QStringLiteral("rows.csv"));
        const Run run = run_backtest(
            expanded(QStringLiteral("--rule {dir}/liquid.ini --csv {dir}/rows.csv {fixture}")
                         .split(QLatin1Char(' '))));
        QCOMPARE(run.exit_code, 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), 6);  // header, four rows, nothing after the last CRLF
        QVERIFY(lines[0].startsWith(QStringLiteral("规则,提醒时间,名称").toUtf8()));
        QVERIFY(lines[1].startsWith("liquid.ini,2026-01-01 08:00:06,Token A,AAA,"));
        QVERIFY(lines[1].endsWith('\r'));
        QVERIFY(lines[5].isEmpty());
    }
};

QTEST_GUILESS_MAIN(TokenBacktestTest)
#include "tst_token_backtest.moc"
