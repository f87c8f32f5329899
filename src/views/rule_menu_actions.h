#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace monitor {

class TokenRowAction;

// The entries through which a trader reaches the rule and the alerts, shared
// by the tray menu and the ranking header's context menu, so both show the
// same switches. Every switch starts off.
class RuleMenuActions : public QObject {
    Q_OBJECT
public:
    explicit RuleMenuActions(QObject* parent = nullptr);

    // The entries that concern the ranking table: the rule and its switches.
    void add_table_entries_to(QMenu& menu) const;
    // The table's entries, then muting, showing the window and quitting,
    // which only make sense where the window may be hidden.
    void add_tray_entries_to(QMenu& menu) const;

    QAction* edit_rule = nullptr;  // 筛选与提醒…
    QAction* filter = nullptr;  // 只看符合规则的代币, checkable
    QAction* alerts = nullptr;  // 提醒, checkable
    QAction* watch_alerts = nullptr;  // 自选提醒, checkable
    QAction* sound = nullptr;  // 声音, checkable
    QAction* hover_pause = nullptr;  // 悬停时暂停刷新, checkable
    QAction* dark_theme = nullptr;  // 深色主题, checkable
    QAction* stage_board = nullptr;  // 代币阶段看板
    QAction* backtest = nullptr;  // 规则回测…
    QAction* alert_record = nullptr;  // 提醒记录
    QAction* watchlist = nullptr;  // 自选
    // 加入自选 / 移出自选, in the rows' menus: acts on the row's token.
    TokenRowAction* watch_token = nullptr;
    QAction* mute_quarter_hour = nullptr;  // 静音 15 分钟, in the tray's menu
    QAction* mute_hour = nullptr;  // 静音 1 小时, in the tray's menu
    QAction* show_window = nullptr;  // 显示窗口
    QAction* quit = nullptr;  // 退出
    // 记住这些设置, checkable: a check box of the rule dialog, in no menu.
    QAction* keep_settings = nullptr;
};

}  // namespace monitor
