// The parts of the window talk only by signals, which the window connects in
// one place: each signal a part emits must reach its effect on the window.

#include <memory>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

#include "app/window_harness.h"
#include "monitor_tray.h"
#include "rule_alerts.h"
#include "scored_tokens.h"
#include "token_monitor.h"
#include "views/ranking_table.h"
#include "views/rule_menu_actions.h"

using namespace monitor;
using json = nlohmann::json;

namespace {

const std::string HIGH = "0x1111111111111111111111111111111111111111";
const std::string LOW = "0x2222222222222222222222222222222222222222";
const QString FILTERED_TITLE = QStringLiteral("独家潜力币排行榜 (点击名称跳转) · 已筛选");

// The signals under test, each emitted by the part that owns it.
enum class PartSignal { pin_requested, show_window_requested, filter_changed, rule_changed };

struct Harness : test::WindowHarness {
    Harness()
    {
        open();
        // HIGH scores 77, LOW 57; only HIGH has the liquidity the rule below asks.
        window->handle_new_tokens(json::array({
            test::passing_token(
                HIGH, { { "name", "High" }, { "holders", 1001 }, { "liquidity", 30000 } }),
            test::passing_token(
                LOW, { { "name", "Low" }, { "holders", 51 }, { "liquidity", 5000 } }),
        }));
        window->update_display();
    }
};

TokenRule liquid_only()
{
    TokenRule rule;
    rule.min_liquidity = 10'000.0;
    return rule;
}

}  // namespace

Q_DECLARE_METATYPE(PartSignal)

class ConnectPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_part_signal_reaches_the_window_data()
    {
        QTest::addColumn<PartSignal>("signal");
        QTest::newRow("an alert's token pinned") << PartSignal::pin_requested;
        QTest::newRow("the window asked for") << PartSignal::show_window_requested;
        QTest::newRow("the ranking filtered") << PartSignal::filter_changed;
        QTest::newRow("the rule changed while filtered") << PartSignal::rule_changed;
    }

    // Each row emits the part's signal alone, without the part's own work
    // around it, so only the window's connection can bring the effect.
    void a_part_signal_reaches_the_window()
    {
        QFETCH(PartSignal, signal);
        Harness h;
        h.window->showMinimized();
        h.window->hide();
        QCOMPARE(
            h.ranking_names(), (QStringList { QStringLiteral("High"), QStringLiteral("Low") }));

        switch (signal) {
        case PartSignal::pin_requested:
            Q_EMIT h.rules().pin_requested(QString::fromStdString(LOW));
            QCOMPARE(h.window->search_input()->text(), QString::fromStdString(LOW));
            QCOMPARE(h.window->store().search_result_token().get(),
                h.window->store().all_tokens_pool().at(LOW).get());
            QCOMPARE(h.ranking_names().front(), QStringLiteral("Low"));
            QVERIFY(!h.window->isVisible());  // pinning alone shows nothing
            break;
        case PartSignal::show_window_requested:
            Q_EMIT h.rules().show_window_requested();
            QVERIFY(h.window->isVisible());
            QVERIFY(!(h.window->windowState() & Qt::WindowMinimized));
            break;
        case PartSignal::filter_changed:
            h.window->store().set_rule(liquid_only());
            h.window->store().set_ranking_filtered(true);
            Q_EMIT h.rules().filter_changed(true);
            QCOMPARE(h.window->ranking_title()->text(), FILTERED_TITLE);
            QCOMPARE(h.ranking_names(), QStringList { QStringLiteral("High") });
            break;
        case PartSignal::rule_changed:
            h.window->store().set_ranking_filtered(true);
            h.window->store().set_rule(liquid_only());
            Q_EMIT h.rules().rule_changed();
            QCOMPARE(h.ranking_names(), QStringList { QStringLiteral("High") });
            break;
        }
    }

    // Unfiltered, a new rule changes nothing shown, so nothing is redrawn
    // before the next tick.
    void a_changed_rule_leaves_an_unfiltered_ranking_to_the_tick()
    {
        Harness h;
        h.window->handle_update_tokens(
            json::array({ { { "contractAddress", LOW }, { "name", "Renamed" } } }));
        h.rules().set_rule(liquid_only());
        QCOMPARE(
            h.ranking_names(), (QStringList { QStringLiteral("High"), QStringLiteral("Low") }));
        h.window->update_display();
        QCOMPARE(
            h.ranking_names(), (QStringList { QStringLiteral("High"), QStringLiteral("Renamed") }));
    }

    void the_refresh_drives_the_alerts_state_line()
    {
        Harness h;
        h.rules().set_rule(liquid_only());
        h.rules().actions().alerts->setChecked(true);
        h.clock->advance(3.5);
        Q_EMIT h.window->refreshed();
        QCOMPARE(h.rules().tool_tip(),
            QStringLiteral("符合规则: 1 / 2 个候选代币\n最近行情消息: 3 秒前"));
    }

    void the_tray_asks_for_the_window_on_a_click_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("asks");
        QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double-click") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    }

    void the_tray_asks_for_the_window_on_a_click()
    {
        QFETCH(int, reason);
        QFETCH(bool, asks);
        RuleMenuActions actions;
        MonitorTray tray(actions);
        QSignalSpy asked(&tray, &MonitorTray::show_window_requested);
        Q_EMIT tray.icon().activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
        QCOMPARE(asked.size(), asks ? 1 : 0);
    }
};

QTEST_MAIN(ConnectPartsTest)
#include "tst_connect_parts.moc"
