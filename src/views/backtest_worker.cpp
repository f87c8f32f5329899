#include "views/backtest_worker.h"

namespace monitor {

void BacktestWorker::run(const BacktestSetup& setup)
{
    try {
        BacktestResult result = run_backtest(
            setup, [this](const BacktestProgress& progress) { Q_EMIT progressed(progress); },
            &cancel_);
        Q_EMIT finished(result);
    } catch (const std::exception& error) {
        Q_EMIT failed(QString::fromStdString(error.what()));
    }
}

}  // namespace monitor
