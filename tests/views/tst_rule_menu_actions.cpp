// The two menus built from the rule's entries: the ranking header's holds
// what concerns the table, the tray's adds showing the window and quitting.

#include <QAction>
#include <QMenu>
#include <QtTest>

#include "views/rule_menu_actions.h"

using namespace monitor;

namespace {

// Entry texts, a separator as "-".
QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

const QStringList TABLE_ENTRIES { QStringLiteral("筛选与提醒…"), QStringLiteral("-"),
    QStringLiteral("只看符合规则的代币"), QStringLiteral("提醒"), QStringLiteral("自选提醒"),
    QStringLiteral("声音"), QStringLiteral("-"), QStringLiteral("悬停时暂停刷新"),
    QStringLiteral("深色主题"), QStringLiteral("-"), QStringLiteral("代币阶段看板"),
    QStringLiteral("规则回测…"), QStringLiteral("提醒记录"), QStringLiteral("自选") };

}  // namespace

class RuleMenuActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void each_menu_holds_its_entries_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ranking header") << false << TABLE_ENTRIES;
        QTest::newRow("tray") << true
                              << TABLE_ENTRIES
                + QStringList { QStringLiteral("-"), QStringLiteral("静音 15 分钟"),
                      QStringLiteral("静音 1 小时"), QStringLiteral("-"),
                      QStringLiteral("显示窗口"), QStringLiteral("退出") };
    }

    void each_menu_holds_its_entries()
    {
        QFETCH(bool, tray);
        QFETCH(QStringList, expected);
        RuleMenuActions actions;
        QMenu menu;
        if (tray)
            actions.add_tray_entries_to(menu);
        else
            actions.add_table_entries_to(menu);
        QCOMPARE(entries(menu), expected);
        QVERIFY(!menu.actions().contains(actions.keep_settings));
    }

    // One action per switch in both menus: a switch flipped in one shows in the other.
    void both_menus_share_the_switches_and_they_start_off()
    {
        RuleMenuActions actions;
        QMenu header;
        QMenu tray;
        actions.add_table_entries_to(header);
        actions.add_tray_entries_to(tray);
        const QList<QAction*> menu_switches { actions.filter, actions.alerts, actions.sound,
            actions.hover_pause, actions.dark_theme };
        for (QAction* toggle : menu_switches + QList<QAction*> { actions.keep_settings }) {
            QVERIFY(toggle->isCheckable());
            QVERIFY(!toggle->isChecked());
        }
        for (QAction* toggle : menu_switches) {
            QVERIFY(header.actions().contains(toggle));
            QVERIFY(tray.actions().contains(toggle));
        }
        QCOMPARE(actions.keep_settings->text(), QStringLiteral("记住这些设置"));
    }
};

QTEST_MAIN(RuleMenuActionsTest)
#include "tst_rule_menu_actions.moc"
