// 规则回测 offscreen: a run on the worker thread fills the summary, the rows
// and the histogram from the fixture recording; the CSV export writes the
// rows; a run can be cancelled; a file that is no recording says why.

#include <QAbstractItemModelTester>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "backtest/backtest_report.h"
#include "backtest_fixture.h"
#include "tokens/token_store.h"
#include "views/backtest_rows_model.h"
#include "views/backtest_window.h"

using namespace monitor;
using namespace monitor::test;

namespace {

bool wait_for_end(BacktestWindow& window)
{
    QSignalSpy ended(&window, &BacktestWindow::run_ended);
    return ended.wait(60000);
}

}  // namespace

class BacktestWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    TokenStore store_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        store_.set_rule(liquid_rule().rule);
    }

    void a_run_with_the_current_rule_shows_its_results()
    {
        BacktestWindow window(store_);
        QAbstractItemModelTester tester(&window.rows_model());
        QCOMPARE(window.windowTitle(), QStringLiteral("规则回测"));
        QVERIFY(!window.export_button().isEnabled());
        window.add_recordings({ QString::fromStdString(backtest_fixture_path()) });
        window.start();
        QVERIFY(window.running());
        QVERIFY(!window.start_button().isEnabled());
        QVERIFY(wait_for_end(window));
        QVERIFY(!window.running());
        QCOMPARE(window.progress_bar().value(), window.progress_bar().maximum());
        QCOMPARE(window.progress_bar().format(), QStringLiteral("完成"));
        QVERIFY(window.summary().toPlainText().contains(QStringLiteral("66.7% (2 / 3)")));
        QCOMPARE(window.rows_model().rowCount(), 4);
        QCOMPARE(window.rows_model().index(0, 0).data().toString(), QStringLiteral("当前规则"));
        QCOMPARE(window.rows_model().index(2, 2).data().toString(), QStringLiteral("Token E"));
        QCOMPARE(window.rows_model().index(3, 15).data().toString(), QStringLiteral("未结束"));

        // Peaks of 4x, 1x, 2x and 1x.
        const auto series = window.histogram().chart()->series();
        QCOMPARE(series.size(), 1);
        const QBarSet* bars = static_cast<QBarSeries*>(series[0])->barSets().at(0);
        QCOMPARE(bars->count(), 7);
        const QList<double> expected { 0, 2, 0, 1, 1, 0, 0 };
        for (int band = 0; band < bars->count(); ++band)
            QCOMPARE(bars->at(band), expected[band]);

        QVERIFY(window.export_button().isEnabled());
        const QString csv = dir_.filePath(QStringLiteral("rows.csv"));
        QVERIFY(window.export_csv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), rows_csv(*window.result()));
    }

    void a_second_rule_runs_beside_the_first()
    {
        BacktestWindow window(store_);
        window.add_recordings({ QString::fromStdString(backtest_fixture_path()) });
        window.compare_box().setCurrentIndex(
            window.compare_box().findText(QStringLiteral("全部候选")));
        window.start();
        QVERIFY(wait_for_end(window));
        QCOMPARE(window.result()->rules.size(), std::size_t(2));
        QCOMPARE(window.rows_model().rowCount(), 6);
        QCOMPARE(window.histogram().chart()->series().size(), 1);
        QCOMPARE(static_cast<QBarSeries*>(window.histogram().chart()->series()[0])->count(), 2);
    }

    void a_run_can_be_cancelled()
    {
        std::vector<std::string> lines = file_lines(backtest_fixture_path());
        const std::string quiet = lines.back();
        lines.insert(lines.end(), 200'000, quiet);
        const std::string path = dir_.filePath(QStringLiteral("long.jsonl")).toStdString();
        write_lines(path, lines);
        BacktestWindow window(store_);
        window.add_recordings({ QString::fromStdString(path) });
        window.start();
        QVERIFY(window.cancel_button().isEnabled());
        window.cancel();
        QVERIFY(wait_for_end(window));
        QVERIFY(window.result()->cancelled);
        QVERIFY(window.result()->messages < std::int64_t(lines.size()) - 1);
        QCOMPARE(window.progress_bar().format(), QStringLiteral("已取消"));
        QVERIFY(!window.export_button().isEnabled());
        QVERIFY(window.start_button().isEnabled());
    }

    void a_file_that_is_no_recording_says_why()
    {
        const QString path = dir_.filePath(QStringLiteral("text.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        BacktestWindow window(store_);
        window.add_recordings({ path });
        window.start();
        QVERIFY(wait_for_end(window));
        QVERIFY(!window.result());
        QVERIFY(window.summary().toPlainText().startsWith(QStringLiteral("无法回测: ")));
        QVERIFY(window.summary().toPlainText().contains(QStringLiteral("not a recording")));
        QCOMPARE(window.rows_model().rowCount(), 0);
    }
};

QTEST_MAIN(BacktestWindowTest)
#include "tst_backtest_window.moc"
