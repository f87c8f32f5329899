#include "monitor_tray.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "views/rule_menu_actions.h"

namespace monitor {

MonitorTray::MonitorTray(const RuleMenuActions& actions, QObject* parent)
    : QObject(parent)
    , menu_(std::make_unique<QMenu>())
    , icon_(new QSystemTrayIcon(QIcon(QStringLiteral(":/alerts/token-monitor.png")), this))
{
    actions.add_tray_entries_to(*menu_);
    icon_->setContextMenu(menu_.get());
    connect(
        icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                Q_EMIT show_window_requested();
        });
    icon_->show();
}

// The icon leaves the tray before its menu goes.
MonitorTray::~MonitorTray()
{
    delete icon_;
}

void MonitorTray::set_tool_tip(const QString& text)
{
    if (icon_->toolTip() != text)
        icon_->setToolTip(text);
}

}  // namespace monitor
