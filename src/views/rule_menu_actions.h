#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace monitor {

// The entries through which a trader reaches the rule and the alerts, shared
// by the tray menu and the ranking header's context menu, so both show the
// same switches. The three switches start off.
class RuleMenuActions : public QObject {
public:
    explicit RuleMenuActions(QObject* parent = nullptr);

    // Appends every entry, in order, to `menu`.
    void add_to(QMenu& menu) const;

    QAction* edit_rule = nullptr;  // 筛选与提醒…
    QAction* filter = nullptr;  // 只看符合规则的代币, checkable
    QAction* alerts = nullptr;  // 提醒, checkable
    QAction* sound = nullptr;  // 声音, checkable
    QAction* show_window = nullptr;  // 显示窗口
    QAction* quit = nullptr;  // 退出
};

}  // namespace monitor
