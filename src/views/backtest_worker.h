#pragma once

#include <QObject>
#include <QString>

#include <atomic>

#include "backtest/backtest_engine.h"

Q_DECLARE_METATYPE(monitor::BacktestSetup)
Q_DECLARE_METATYPE(monitor::BacktestProgress)
Q_DECLARE_METATYPE(monitor::BacktestResult)

namespace monitor {

// Runs a backtest on the thread it lives on, with its own stores and clocks:
// nothing is shared with the window but the cancel flag. What it finds goes
// out by signals, which reach a window on another thread queued.
class BacktestWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // From any thread: the run under way, or the next one asked for, ends
    // at its next line.
    void cancel() { cancel_ = true; }
    // Before asking for a run, while none is under way.
    void clear_cancel() { cancel_ = false; }

public Q_SLOTS:
    void run(const monitor::BacktestSetup& setup);

Q_SIGNALS:
    void progressed(const monitor::BacktestProgress& progress);
    void finished(const monitor::BacktestResult& result);
    void failed(const QString& reason);

private:
    std::atomic<bool> cancel_ = false;
};

}  // namespace monitor
