#include "views/rule_menu_actions.h"

#include <QAction>
#include <QMenu>

#include "views/token_row_action.h"

namespace monitor {

namespace {

QAction* new_switch(const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setCheckable(true);
    action->setChecked(false);
    return action;
}

}  // namespace

RuleMenuActions::RuleMenuActions(QObject* parent)
    : QObject(parent)
    , edit_rule(new QAction(QStringLiteral("筛选与提醒…"), this))
    , filter(new_switch(QStringLiteral("只看符合规则的代币"), this))
    , alerts(new_switch(QStringLiteral("提醒"), this))
    , watch_alerts(new_switch(QStringLiteral("自选提醒"), this))
    , sound(new_switch(QStringLiteral("声音"), this))
    , hover_pause(new_switch(QStringLiteral("悬停时暂停刷新"), this))
    , dark_theme(new_switch(QStringLiteral("深色主题"), this))
    , stage_board(new QAction(QStringLiteral("代币阶段看板"), this))
    , backtest(new QAction(QStringLiteral("规则回测…"), this))
    , alert_record(new QAction(QStringLiteral("提醒记录"), this))
    , watchlist(new QAction(QStringLiteral("自选"), this))
    , watch_token(new TokenRowAction(QStringLiteral("加入自选"), this))
    , mute_quarter_hour(new QAction(QStringLiteral("静音 15 分钟"), this))
    , mute_hour(new QAction(QStringLiteral("静音 1 小时"), this))
    , show_window(new QAction(QStringLiteral("显示窗口"), this))
    , quit(new QAction(QStringLiteral("退出"), this))
    , keep_settings(new_switch(QStringLiteral("记住这些设置"), this))
{
}

void RuleMenuActions::add_table_entries_to(QMenu& menu) const
{
    menu.addAction(edit_rule);
    menu.addSeparator();
    menu.addAction(filter);
    menu.addAction(alerts);
    menu.addAction(watch_alerts);
    menu.addAction(sound);
    menu.addSeparator();
    menu.addAction(hover_pause);
    menu.addAction(dark_theme);
    menu.addSeparator();
    menu.addAction(stage_board);
    menu.addAction(backtest);
    menu.addAction(alert_record);
    menu.addAction(watchlist);
}

void RuleMenuActions::add_tray_entries_to(QMenu& menu) const
{
    add_table_entries_to(menu);
    menu.addSeparator();
    menu.addAction(mute_quarter_hour);
    menu.addAction(mute_hour);
    menu.addSeparator();
    menu.addAction(show_window);
    menu.addAction(quit);
}

}  // namespace monitor
