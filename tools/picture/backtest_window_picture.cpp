// backtest-window-picture OUT.png [MINUTES]
// 规则回测 as a trader sees it after a run: the strict preset beside every
// candidate over MINUTES (default 120) of the simulated market, drawn
// offscreen and saved as a picture for the README.

#include "market/simulated_recording.h"
#include "tokens/token_store.h"
#include "views/backtest_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: backtest-window-picture OUT.png [MINUTES]\n", stderr);
        return 2;
    }
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 120;
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("market.jsonl"));
    market::write_simulated_recording(recording.toStdString(), minutes);

    monitor::TokenStore store;
    store.set_rule(monitor::strict_anti_rug_rule());
    monitor::BacktestWindow window(store);
    window.add_recordings({ recording });
    window.compare_box().setCurrentIndex(window.compare_box().findText(QStringLiteral("全部候选")));
    window.resize(1280, 720);
    window.show();
    QEventLoop until_ended;
    QObject::connect(&window, &monitor::BacktestWindow::run_ended, &until_ended, &QEventLoop::quit);
    window.start();
    until_ended.exec();
    if (!window.result())
        return 1;
    // The chart and the table lay out on the next turns.
    QTimer::singleShot(500, &until_ended, &QEventLoop::quit);
    until_ended.exec();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
