#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <optional>

#include "backtest/backtest_result.h"
#include "views/backtest_worker.h"

class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace monitor {

class BacktestRowsModel;
class TokenStore;

// 规则回测: recordings chosen by the trader run through the monitor's own
// path on a worker thread with its own stores and clock; the window shows
// the progress, then the summary, one row per announced token and a
// histogram of peak multiples, and exports the rows as CSV. The current rule
// is read from the store when a run starts.
class BacktestWindow : public QWidget {
    Q_OBJECT
public:
    explicit BacktestWindow(const TokenStore& store, QWidget* parent = nullptr);
    ~BacktestWindow() override;

    void add_recordings(const QStringList& paths);
    // Starts a run over the listed recordings; does nothing while one runs.
    void start();
    void cancel();
    // Writes the rows of the last result; false when it cannot be written.
    bool export_csv(const QString& path) const;

    bool running() const { return running_; }
    const std::optional<BacktestResult>& result() const { return result_; }
    QComboBox& rule_box() const { return *rule_box_; }
    QComboBox& compare_box() const { return *compare_box_; }
    QProgressBar& progress_bar() const { return *progress_; }
    QPlainTextEdit& summary() const { return *summary_; }
    BacktestRowsModel& rows_model() const { return *rows_model_; }
    QChartView& histogram() const { return *histogram_; }
    QPushButton& start_button() const { return *start_button_; }
    QPushButton& cancel_button() const { return *cancel_button_; }
    QPushButton& export_button() const { return *export_button_; }

Q_SIGNALS:
    // To the worker, queued.
    void run_requested(const monitor::BacktestSetup& setup);
    // A run has ended: finished, cancelled or failed.
    void run_ended();

private:
    QWidget* make_inputs();
    QWidget* make_results();
    std::optional<NamedRule> chosen_rule(const QComboBox& box) const;
    void show_progress(const BacktestProgress& progress);
    void show_result(const BacktestResult& result);
    void show_failure(const QString& reason);
    void show_histogram(const BacktestResult& result);
    void set_running(bool on);
    void choose_recordings();
    void choose_csv();

    const TokenStore& store_;
    QThread thread_;
    BacktestWorker* worker_;
    QElapsedTimer since_start_;
    bool running_ = false;
    std::optional<BacktestResult> result_;
    QListWidget* files_ = nullptr;
    QComboBox* rule_box_ = nullptr;
    QComboBox* compare_box_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    BacktestRowsModel* rows_model_ = nullptr;
    QTableView* table_ = nullptr;
    QChartView* histogram_ = nullptr;
};

}  // namespace monitor
