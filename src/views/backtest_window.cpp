#include "views/backtest_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

#include "backtest/backtest_report.h"
#include "tokens/token_store.h"
#include "views/backtest_rows_model.h"

namespace monitor {

namespace {

// The rule choices, in the boxes' order.
enum RuleChoice { CURRENT_RULE, STRICT_PRESET, EVERY_CANDIDATE, NO_RULE };
constexpr int PROGRESS_STEPS = 1000;

QString megabytes(std::uint64_t bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

QString seconds_left_text(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("估算中");
    return QString::fromStdString(duration_text(seconds));
}

void add_rule_choices(QComboBox& box)
{
    box.addItem(QStringLiteral("当前规则"), CURRENT_RULE);
    box.addItem(QStringLiteral("严格防跑路"), STRICT_PRESET);
    box.addItem(QStringLiteral("全部候选"), EVERY_CANDIDATE);
}

}  // namespace

BacktestWindow::BacktestWindow(const TokenStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , worker_(new BacktestWorker)
{
    qRegisterMetaType<BacktestSetup>();
    qRegisterMetaType<BacktestProgress>();
    qRegisterMetaType<BacktestResult>();
    setWindowTitle(QStringLiteral("规则回测"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_inputs());
    layout->addWidget(make_results(), 1);
    resize(1100, 680);

    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &BacktestWindow::run_requested, worker_, &BacktestWorker::run);
    connect(worker_, &BacktestWorker::progressed, this, &BacktestWindow::show_progress);
    connect(worker_, &BacktestWorker::finished, this, &BacktestWindow::show_result);
    connect(worker_, &BacktestWorker::failed, this, &BacktestWindow::show_failure);
    thread_.start();
}

BacktestWindow::~BacktestWindow()
{
    worker_->cancel();
    thread_.quit();
    thread_.wait();
}

QWidget* BacktestWindow::make_inputs()
{
    auto* inputs = new QWidget(this);
    auto* layout = new QVBoxLayout(inputs);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* files_row = new QHBoxLayout;
    files_ = new QListWidget(inputs);
    files_->setMaximumHeight(80);
    files_row->addWidget(files_, 1);
    auto* file_buttons = new QVBoxLayout;
    auto* add_button = new QPushButton(QStringLiteral("添加录制文件…"), inputs);
    auto* clear_button = new QPushButton(QStringLiteral("清空"), inputs);
    file_buttons->addWidget(add_button);
    file_buttons->addWidget(clear_button);
    file_buttons->addStretch();
    files_row->addLayout(file_buttons);
    layout->addLayout(files_row);
    connect(add_button, &QPushButton::clicked, this, &BacktestWindow::choose_recordings);
    connect(clear_button, &QPushButton::clicked, files_, &QListWidget::clear);

    auto* run_row = new QHBoxLayout;
    rule_box_ = new QComboBox(inputs);
    add_rule_choices(*rule_box_);
    compare_box_ = new QComboBox(inputs);
    compare_box_->addItem(QStringLiteral("不对比"), NO_RULE);
    add_rule_choices(*compare_box_);
    start_button_ = new QPushButton(QStringLiteral("开始回测"), inputs);
    cancel_button_ = new QPushButton(QStringLiteral("取消"), inputs);
    cancel_button_->setEnabled(false);
    export_button_ = new QPushButton(QStringLiteral("导出 CSV…"), inputs);
    export_button_->setEnabled(false);
    progress_ = new QProgressBar(inputs);
    progress_->setRange(0, PROGRESS_STEPS);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("未开始"));
    run_row->addWidget(new QLabel(QStringLiteral("规则:"), inputs));
    run_row->addWidget(rule_box_);
    run_row->addWidget(new QLabel(QStringLiteral("对比:"), inputs));
    run_row->addWidget(compare_box_);
    run_row->addWidget(start_button_);
    run_row->addWidget(cancel_button_);
    run_row->addWidget(progress_, 1);
    run_row->addWidget(export_button_);
    layout->addLayout(run_row);
    connect(start_button_, &QPushButton::clicked, this, &BacktestWindow::start);
    connect(cancel_button_, &QPushButton::clicked, this, &BacktestWindow::cancel);
    connect(export_button_, &QPushButton::clicked, this, &BacktestWindow::choose_csv);
    return inputs;
}

QWidget* BacktestWindow::make_results()
{
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QSplitter(Qt::Horizontal, splitter);
    summary_ = new QPlainTextEdit(top);
    summary_->setReadOnly(true);
    summary_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The summary's columns line up in a fixed-width font.
    summary_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    summary_->setPlaceholderText(QStringLiteral("添加录制文件，选择规则，然后开始回测"));
    histogram_ = new QChartView(top);
    histogram_->setMinimumWidth(420);
    histogram_->chart()->setTitle(QStringLiteral("峰值倍数分布"));
    histogram_->chart()->legend()->setVisible(false);
    top->addWidget(summary_);
    top->addWidget(histogram_);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);

    rows_model_ = new BacktestRowsModel(this);
    table_ = new QTableView(splitter);
    table_->setModel(rows_model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->verticalHeader()->setVisible(false);
    splitter->addWidget(top);
    splitter->addWidget(table_);
    return splitter;
}

void BacktestWindow::add_recordings(const QStringList& paths)
{
    for (const QString& path : paths)
        files_->addItem(path);
}

void BacktestWindow::choose_recordings()
{
    add_recordings(QFileDialog::getOpenFileNames(this, QStringLiteral("选择录制文件"), QString(),
        QStringLiteral("录制文件 (*.jsonl *.jsonl.zst);;所有文件 (*)")));
}

std::optional<NamedRule> BacktestWindow::chosen_rule(const QComboBox& box) const
{
    switch (box.currentData().toInt()) {
    case CURRENT_RULE:
        return NamedRule { "当前规则", store_.rule() };
    case STRICT_PRESET:
        return NamedRule { "严格防跑路", strict_anti_rug_rule() };
    case EVERY_CANDIDATE:
        return NamedRule { "全部候选", TokenRule {} };
    default:
        return std::nullopt;
    }
}

void BacktestWindow::start()
{
    if (running_ || files_->count() == 0)
        return;
    BacktestSetup setup;
    for (int row = 0; row < files_->count(); ++row)
        setup.recordings.push_back(files_->item(row)->text().toStdString());
    setup.rules.push_back(*chosen_rule(*rule_box_));
    if (const std::optional<NamedRule> compare = chosen_rule(*compare_box_))
        setup.rules.push_back(*compare);
    set_running(true);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("正在读取…"));
    since_start_.start();
    worker_->clear_cancel();
    Q_EMIT run_requested(setup);
}

void BacktestWindow::cancel()
{
    if (running_)
        worker_->cancel();
}

void BacktestWindow::set_running(bool on)
{
    running_ = on;
    start_button_->setEnabled(!on);
    cancel_button_->setEnabled(on);
    export_button_->setEnabled(!on && result_ && !result_->cancelled);
}

void BacktestWindow::show_progress(const BacktestProgress& progress)
{
    if (progress.bytes_total == 0)
        return;
    const double done = double(progress.bytes_read) / double(progress.bytes_total);
    progress_->setValue(int(std::lround(done * PROGRESS_STEPS)));
    const double elapsed = double(since_start_.elapsed()) / 1000.0;
    const double left = done > 0.0 ? elapsed * (1.0 - done) / done : std::nan("");
    progress_->setFormat(QStringLiteral("已读 %1 / %2 MB · 剩余约 %3")
                             .arg(megabytes(progress.bytes_read), megabytes(progress.bytes_total),
                                 seconds_left_text(left)));
}

void BacktestWindow::show_result(const BacktestResult& result)
{
    result_ = result;
    summary_->setPlainText(QString::fromStdString(summary_text(result)));
    rows_model_->set_result(result);
    show_histogram(result);
    progress_->setFormat(result.cancelled ? QStringLiteral("已取消") : QStringLiteral("完成"));
    if (!result.cancelled)
        progress_->setValue(PROGRESS_STEPS);
    set_running(false);
    Q_EMIT run_ended();
}

void BacktestWindow::show_failure(const QString& reason)
{
    result_.reset();
    summary_->setPlainText(QStringLiteral("无法回测: ") + reason);
    rows_model_->set_result(BacktestResult {});
    progress_->setFormat(QStringLiteral("失败"));
    set_running(false);
    Q_EMIT run_ended();
}

void BacktestWindow::show_histogram(const BacktestResult& result)
{
    QChart* chart = histogram_->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    if (result.rules.empty())
        return;
    auto* series = new QBarSeries;
    QStringList labels;
    std::size_t highest = 0;
    for (const RuleOutcome& rule : result.rules) {
        auto* set = new QBarSet(QString::fromStdString(rule.rule.name));
        labels.clear();
        for (const MultipleBand& band : peak_multiple_bands(rule)) {
            *set << double(band.tokens);
            labels << QString::fromStdString(band.label);
            highest = std::max(highest, band.tokens);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto* bands = new QBarCategoryAxis;
    bands->append(labels);
    bands->setLabelsAngle(-45);
    auto* counts = new QValueAxis;
    counts->setRange(0, double(std::max<std::size_t>(highest, 1)));
    counts->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(bands, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(bands);
    series->attachAxis(counts);
    chart->legend()->setVisible(result.rules.size() > 1);
}

bool BacktestWindow::export_csv(const QString& path) const
{
    if (!result_)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string csv = rows_csv(*result_);
    return file.write(csv.data(), qint64(csv.size())) == qint64(csv.size()) && file.flush();
}

void BacktestWindow::choose_csv()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV"),
        QStringLiteral("backtest.csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty() && !export_csv(path))
        summary_->appendPlainText(QStringLiteral("无法写入 ") + path);
}

}  // namespace monitor
