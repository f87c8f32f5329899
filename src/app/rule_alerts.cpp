#include "rule_alerts.h"

#include <algorithm>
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
#include "views/creation_time.h"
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
    connect(actions_->alert_record, &QAction::triggered, this, &RuleAlerts::alert_record_requested);
    connect(actions_->mute_quarter_hour, &QAction::triggered, this, [this] { mute_for(15 * 60); });
    connect(actions_->mute_hour, &QAction::triggered, this, [this] { mute_for(60 * 60); });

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
    waiting_for_market_ = false;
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

// The kept switch was restored before the market said anything: nothing
// is noted until the market's first tokens are judged, then those that pass
// are known.
void RuleAlerts::switch_on_at_first_judgement()
{
    if (!actions_->alerts->isChecked())
        return;
    store_.set_noting_new_passers(false);
    batcher_.drop_pending();
    waiting_for_market_ = true;
}

void RuleAlerts::mute_for(double seconds)
{
    muted_until_ = clock_.now() + seconds;
    refresh_tool_tip();
}

bool RuleAlerts::muted() const
{
    return clock_.now() < muted_until_;
}

void RuleAlerts::open_alert(const QString& address)
{
    Q_EMIT show_window_requested();
    Q_EMIT pin_requested(address);
}

void RuleAlerts::after_refresh(std::optional<double> last_market_message_at)
{
    send_stage_alerts();
    if (waiting_for_market_ && last_market_message_at)
        set_alerts_on(true);
    const bool alerts_on = actions_->alerts->isChecked() && !waiting_for_market_;
    if (alerts_on)
        announce_new_passers();
    if (!alerts_on && !tray_)
        return;
    last_market_message_at_ = last_market_message_at;
    refresh_tool_tip();
    if (alerts_on)
        send_due_alert();
}

// 自选提醒: each watched token's entry into 即将打满 and 已打满, once each,
// with their own sound. Noted while off, they are dropped: only news counts.
void RuleAlerts::send_stage_alerts()
{
    std::vector<StageNote> notes = store_.watchlist().take_stage_notes();
    if (notes.empty() || !actions_->watch_alerts->isChecked())
        return;
    for (const StageNote& note : notes) {
        const auto pooled = store_.all_tokens_pool().find(note.address);
        if (pooled == store_.all_tokens_pool().end())
            continue;
        const Announcement token { note.address, pooled->second };
        const bool filled = note.stage == TokenStage::filled;
        store_.record_alert(filled ? AlertKind::watched_filled : AlertKind::watched_filling,
            note.address, *token.record, note.at);
        if (muted())
            continue;
        channel().deliver(stage_alert_message(token, note.stage, note.at));
        if (actions_->sound->isChecked())
            watch_sound().play();
    }
}

void RuleAlerts::refresh_tool_tip()
{
    tool_tip_ = describe_state(last_market_message_at_);
    if (tray_)
        tray_->set_tool_tip(tool_tip_);
}

void RuleAlerts::send_due_alert()
{
    std::vector<Announcement> due = still_passing(batcher_.take_due());
    if (due.empty())
        return;
    const double now = clock_.now();
    const AlertMessage message = alert_message(due, now, &store_);
    if (!muted()) {
        channel().deliver(message);
        if (actions_->sound->isChecked())
            sound().play();
    }
    for (const Announcement& announcement : due) {
        const bool named = std::find(message.line_addresses.begin(), message.line_addresses.end(),
                               announcement.address)
            != message.line_addresses.end();
        store_.record_alert(named ? AlertKind::named : AlertKind::counted, announcement.address,
            *announcement.record, now);
    }
    // A trader told of a token by name may look into it: its history starts
    // now. Only the named ones: a batch of thousands (alerts on while a pool
    // is taken in) would each evict another of the 1,024 histories.
    for (const std::string& address : message.line_addresses)
        track_pooled_token(store_, address, now);
}

// An alert is true when it is sent: each token still passes then, and its
// line shows its record as it is then. One that stopped passing inside the
// merge window is recorded as short-lived and may be announced again.
std::vector<Announcement> RuleAlerts::still_passing(std::vector<Announcement> due)
{
    const CandidateMap& candidates = store_.right_table_candidates();
    std::vector<Announcement> passing;
    for (Announcement& announcement : due) {
        const auto candidate = candidates.find(announcement.address);
        if (candidate != candidates.end() && candidates.passes(announcement.address)) {
            passing.push_back({ std::move(announcement.address), candidate->second });
            continue;
        }
        store_.record_alert(
            AlertKind::short_lived, announcement.address, *announcement.record, clock_.now());
        batcher_.forget(announcement.address);
    }
    return passing;
}

void RuleAlerts::announce_new_passers()
{
    for (NewPasser& passer : store_.take_new_passers())
        batcher_.announce(passer.address, std::move(passer.record));
    // Once a session means while the pool holds the token: one that left
    // and comes back is new to the store, and so news again.
    const auto& pool = store_.all_tokens_pool();
    batcher_.forget_departed(
        pool.size(), [&](const std::string& address) { return pool.contains(address); });
}

QString RuleAlerts::describe_state(std::optional<double> last) const
{
    const CandidateMap& candidates = store_.right_table_candidates();
    const QString pass = QStringLiteral("符合规则: %1 / %2 个候选代币")
                             .arg(candidates.passing_count())
                             .arg(candidates.size());
    const QString mute = muted()
        ? QStringLiteral("\n已静音至 %1")
              .arg(creation_clock_text(static_cast<std::int64_t>(std::floor(muted_until_)) * 1000))
        : QString();
    if (!last)
        return pass + QStringLiteral("\n尚未收到行情消息") + mute;
    const double ago = std::max(0.0, std::floor(clock_.now() - *last));
    return pass + QStringLiteral("\n最近行情消息: %1 秒前").arg(ago, 0, 'f', 0) + mute;
}

AlertChannel& RuleAlerts::channel()
{
    if (!channel_) {
        auto notifier = std::make_unique<DesktopNotifier>(
            QDBusConnection::sessionBus(), tray_ ? &tray_->icon() : nullptr,
            [this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); },
            [this](const QString& address) { open_alert(address); });
        notifier->set_record_opener([this] { Q_EMIT alert_record_requested(); });
        channel_ = std::move(notifier);
    }
    return *channel_;
}

AlertSound& RuleAlerts::sound()
{
    if (!sound_)
        sound_ = std::make_unique<AlertSoundEffect>();
    return *sound_;
}

AlertSound& RuleAlerts::watch_sound()
{
    if (!watch_sound_)
        watch_sound_ = std::make_unique<AlertSoundEffect>(AlertSoundEffect::WATCH_SOURCE);
    return *watch_sound_;
}

}  // namespace monitor
