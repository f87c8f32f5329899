// 规则回测… in the window's menus opens the backtest window, once, on the
// window's own store: the current rule it offers is the trader's.

#include <QAction>
#include <QComboBox>
#include <QtTest>

#include "app/window_harness.h"
#include "rule_alerts.h"
#include "token_monitor.h"
#include "views/backtest_window.h"

using namespace monitor;

class BacktestWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_menu_entry_opens_one_window()
    {
        const std::unique_ptr<TokenMonitor> opened_window = test::open_test_window();
        TokenMonitor& window = *opened_window;
        QAction* entry = window.rule_alerts().actions().backtest;
        QCOMPARE(entry->text(), QStringLiteral("规则回测…"));
        QVERIFY(!window.findChild<BacktestWindow*>());
        entry->trigger();
        entry->trigger();
        const QList<BacktestWindow*> opened = window.findChildren<BacktestWindow*>();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0]->isVisible());
        QCOMPARE(opened[0]->rule_box().currentText(), QStringLiteral("当前规则"));
    }
};

QTEST_MAIN(BacktestWiringTest)
#include "tst_backtest_wiring.moc"
