#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "alert_channel.h"
#include "tokens/alert_batcher.h"
#include "tokens/clock.h"
#include "tokens/token_rule.h"
#include "views/rule_menu_actions.h"

class QMenu;
class QPoint;

namespace monitor {

class MonitorTray;
class TokenMonitor;

// The trader's rule and what it drives: the filtered ranking, alerts for
// tokens that pass, their sound, the tray and the ranking header's menu.
// With its three switches off (as it starts) it changes nothing the window
// shows.
class RuleAlerts final : public QObject {
    Q_OBJECT
public:
    // `window` and `clock` must outlive this; the window's menu is its child.
    RuleAlerts(TokenMonitor& window, const Clock& clock);
    ~RuleAlerts() override;

    // After each refresh tick: announces the candidates that started to pass
    // since the last tick (while alerts are on), sends the batch whose merge
    // window closed, and keeps the tray's tooltip current.
    void after_refresh();

    // The rule lives in the store, which judges each candidate on write.
    const TokenRule& rule() const;
    void set_rule(const TokenRule& rule);
    void edit_rule();

    // What a click on an alert does: the window shown and raised, the token
    // pinned as a search for its address pins it.
    void open_alert(const QString& address);

    RuleMenuActions& actions() { return *actions_; }
    QMenu& header_menu() { return *header_menu_; }
    MonitorTray* tray() { return tray_.get(); }
    // The tray's tooltip text, also where there is no tray.
    QString tool_tip() const { return tool_tip_; }

Q_SIGNALS:
    // After every set_rule, also with the same rule.
    void rule_changed();

public:
    // Tests replace where alerts and sounds go.
    void set_channel(std::unique_ptr<AlertChannel> channel) { channel_ = std::move(channel); }
    void set_sound(std::unique_ptr<AlertSound> sound) { sound_ = std::move(sound); }

private:
    void set_filtered(bool on);
    void set_alerts_on(bool on);
    void show_window();
    void show_header_menu(const QPoint& position);
    void announce_new_passers();
    QString describe_state() const;
    AlertChannel& channel();
    AlertSound& sound();

    TokenMonitor& window_;
    const Clock& clock_;
    AlertBatcher batcher_;
    RuleMenuActions* actions_;
    QMenu* header_menu_;
    std::unique_ptr<MonitorTray> tray_;
    std::unique_ptr<AlertChannel> channel_;
    std::unique_ptr<AlertSound> sound_;
    QString tool_tip_;
};

}  // namespace monitor
