#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace monitor {

class RuleMenuActions;

// The monitor's icon in the desktop's tray, with the rule and alert entries
// as its menu; a click on the icon asks for the window. Made only where the
// desktop has a tray.
class MonitorTray final : public QObject {
    Q_OBJECT
public:
    // `actions` must outlive the tray.
    explicit MonitorTray(const RuleMenuActions& actions, QObject* parent = nullptr);
    ~MonitorTray() override;

    QSystemTrayIcon& icon() { return *icon_; }
    void set_tool_tip(const QString& text);

Q_SIGNALS:
    // A click or a double-click on the icon.
    void show_window_requested();

private:
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_;
};

}  // namespace monitor
