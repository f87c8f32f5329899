#pragma once

#include <cstddef>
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
class QWidget;

namespace monitor {

class MonitorTray;
class TokenStore;

// The trader's rule and what it drives: the filtered ranking, alerts for
// tokens that pass, their sound, the tray and the ranking header's menu.
// With its three switches off (as it starts) it changes nothing the window
// shows. It knows no window: what it asks of one goes out as signals.
class RuleAlerts final : public QObject {
    Q_OBJECT
public:
    // `store` and `clock` must outlive this; `dialog_parent` (may be null)
    // is where the rule dialog opens.
    RuleAlerts(TokenStore& store, const Clock& clock, QWidget* dialog_parent);
    ~RuleAlerts() override;

    // After each refresh tick: announces the candidates that started to pass
    // since the last tick (while alerts are on), sends the batch whose merge
    // window closed, and keeps the tray's tooltip current, which tells how
    // long ago `last_market_message_at` was.
    void after_refresh(std::optional<double> last_market_message_at);

    // 提醒 came back on from the kept settings: like switching it on from the
    // menu, the candidates that pass at the first refresh after the market's
    // first message are known, not announced.
    void switch_on_at_first_judgement();

    // No notification and no sound for `seconds` from now; the record still
    // fills, and what comes due meanwhile is not sent later. A new mute
    // replaces the one under way.
    void mute_for(double seconds);
    bool muted() const;

    // The rule lives in the store, which judges each candidate on write.
    const TokenRule& rule() const;
    void set_rule(const TokenRule& rule);
    void edit_rule();

    // What a click on an alert does: asks for the window, then for the
    // token to be pinned as a search for its address pins it.
    void open_alert(const QString& address);

    RuleMenuActions& actions() { return *actions_; }
    QMenu& header_menu() { return *header_menu_; }
    // Null where the desktop has no tray.
    MonitorTray* tray() { return tray_.get(); }
    // The tray's tooltip text, also where there is no tray.
    QString tool_tip() const { return tool_tip_; }
    // How many tokens the alerts remember as announced: never many more
    // than the pool holds.
    std::size_t announced_count() const { return batcher_.announced_count(); }

Q_SIGNALS:
    // After every set_rule, also with the same rule.
    void rule_changed();
    // The ranking shows only the passing candidates, or all again.
    void filter_changed(bool on);
    // 显示窗口, or a click on an alert.
    void show_window_requested();
    // A click on an alert: the token to pin at the top of the ranking.
    void pin_requested(const QString& address);
    // 提醒记录, from a menu or a notification.
    void alert_record_requested();
    // A temporary text for the status line (alerts on, an alert without a
    // notification service or tray).
    void status_text_requested(const QString& text, int duration_ms);

public:
    // Tests replace where alerts and sounds go.
    void set_channel(std::unique_ptr<AlertChannel> channel) { channel_ = std::move(channel); }
    void set_sound(std::unique_ptr<AlertSound> sound) { sound_ = std::move(sound); }
    void set_watch_sound(std::unique_ptr<AlertSound> sound) { watch_sound_ = std::move(sound); }

private:
    void set_filtered(bool on);
    void set_alerts_on(bool on);
    void announce_new_passers();
    void send_due_alert();
    void send_stage_alerts();
    AlertSound& watch_sound();
    void refresh_tool_tip();
    std::vector<Announcement> still_passing(std::vector<Announcement> due);
    QString describe_state(std::optional<double> last_market_message_at) const;
    AlertChannel& channel();
    AlertSound& sound();

    TokenStore& store_;
    const Clock& clock_;
    QWidget* dialog_parent_;
    AlertBatcher batcher_;
    bool waiting_for_market_ = false;
    double muted_until_ = 0.0;
    std::optional<double> last_market_message_at_;
    RuleMenuActions* actions_;
    std::unique_ptr<QMenu> header_menu_;
    std::unique_ptr<MonitorTray> tray_;
    std::unique_ptr<AlertChannel> channel_;
    std::unique_ptr<AlertSound> sound_;
    std::unique_ptr<AlertSound> watch_sound_;
    QString tool_tip_;
};

}  // namespace monitor
