#include "rule_alerts.h"

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QMenu>
#include <QSystemTrayIcon>

#include "alert_sound_effect.h"
#include "desktop_notifier.h"
#include "monitor_tray.h"
#include "tokens/token_store.h"
#include "tokens/tracked_tokens.h"
#include "views/rule_dialog.h"

namespace monitor {

RuleAlerts::RuleAlerts(TokenStore& store, const Clock& clock, QWidget* dialog_parent)
    : store_(store)
    , clock_(clock)
    , dialog_parent_(dialog_parent)
    , batcher_(clock)
    , actions_(new RuleMenuActions(this))
    , header_menu_(std::make_unique<QMenu>())
{
    actions_->add_table_entries_to(*header_menu_);
    connect(actions_->edit_rule, &QAction::triggered, this, &RuleAlerts::edit_rule);
    connect(actions_->filter, &QAction::toggled, this, &RuleAlerts::set_filtered);
    connect(actions_->alerts, &QAction::toggled, this, &RuleAlerts::set_alerts_on);
    connect(actions_->show_window, &QAction::triggered, this, &RuleAlerts::show_window_requested);

    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_ = std::make_unique<MonitorTray>(*actions_);
}

RuleAlerts::~RuleAlerts() = default;

const TokenRule& RuleAlerts::rule() const
{
    return store_.rule();
}

// Whoever shows the ranking redraws it on rule_changed while it is filtered.
void RuleAlerts::set_rule(const TokenRule& rule)
{
    store_.set_rule(rule);
    Q_EMIT rule_changed();
}

void RuleAlerts::edit_rule()
{
    RuleDialog dialog(rule(), dialog_parent_);
    dialog.keep_settings_box->setChecked(actions_->keep_settings->isChecked());
    if (dialog.exec() != QDialog::Accepted)
        return;
    set_rule(dialog.rule());
    actions_->keep_settings->setChecked(dialog.keep_settings_box->isChecked());
}

void RuleAlerts::set_filtered(bool on)
{
    store_.set_ranking_filtered(on);
    Q_EMIT filter_changed(on);
}

// Alerts start quietly: what passes already is counted as known, and only
// tokens that start to pass from now on are announced. Announcements still
// gathering when alerts go off are dropped.
void RuleAlerts::set_alerts_on(bool on)
{
    store_.set_noting_new_passers(on);
    if (!on) {
        batcher_.drop_pending();
        return;
    }
    store_.right_table_candidates().visit_ranked(true, [&](const CandidateMap::value_type& entry) {
        batcher_.mark_known(entry.first);
        return true;
    });
    Q_EMIT status_text_requested(QStringLiteral("提醒已开启: 当前 %1 个代币符合规则")
                                     .arg(store_.right_table_candidates().passing_count()),
        TEMP_STATUS_MS);
}

void RuleAlerts::open_alert(const QString& address)
{
    Q_EMIT show_window_requested();
    Q_EMIT pin_requested(address);
}

void RuleAlerts::after_refresh(std::optional<double> last_market_message_at)
{
    const bool alerts_on = actions_->alerts->isChecked();
    if (alerts_on)
        announce_new_passers();
    if (!alerts_on && !tray_)
        return;
    tool_tip_ = describe_state(last_market_message_at);
    if (tray_)
        tray_->set_tool_tip(tool_tip_);
    if (!alerts_on)
        return;
    const std::vector<Announcement> due = batcher_.take_due();
    if (due.empty())
        return;
    const AlertMessage message = alert_message(due, clock_.now());
    channel().deliver(message);
    if (actions_->sound->isChecked())
        sound().play();
    // A trader told of a token by name may look into it: its history starts
    // now. Only the named ones: a batch of thousands (alerts on while a pool
    // is taken in) would each evict another of the 1,024 histories.
    for (const std::string& address : message.line_addresses)
        track_pooled_token(store_, address, clock_.now());
}

void RuleAlerts::announce_new_passers()
{
    for (NewPasser& passer : store_.take_new_passers())
        batcher_.announce(passer.address, std::move(passer.record));
}

QString RuleAlerts::describe_state(std::optional<double> last) const
{
    const CandidateMap& candidates = store_.right_table_candidates();
    const QString pass = QStringLiteral("符合规则: %1 / %2 个候选代币")
                             .arg(candidates.passing_count())
                             .arg(candidates.size());
    if (!last)
        return pass + QStringLiteral("\n尚未收到行情消息");
    const double ago = std::max(0.0, std::floor(clock_.now() - *last));
    return pass + QStringLiteral("\n最近行情消息: %1 秒前").arg(ago, 0, 'f', 0);
}

AlertChannel& RuleAlerts::channel()
{
    if (!channel_) {
        channel_ = std::make_unique<DesktopNotifier>(
            QDBusConnection::sessionBus(), tray_ ? &tray_->icon() : nullptr,
            [this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); },
            [this](const QString& address) { open_alert(address); });
    }
    return *channel_;
}

AlertSound& RuleAlerts::sound()
{
    if (!sound_)
        sound_ = std::make_unique<AlertSoundEffect>();
    return *sound_;
}

}  // namespace monitor
