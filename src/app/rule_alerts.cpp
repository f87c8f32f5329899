#include "rule_alerts.h"

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>

#include "alert_sound_effect.h"
#include "desktop_notifier.h"
#include "monitor_tray.h"
#include "token_monitor.h"
#include "views/ranking_table.h"
#include "views/rule_dialog.h"

namespace monitor {

namespace {

const QString RANKING_TITLE = QStringLiteral("独家潜力币排行榜 (点击名称跳转)");
const QString FILTERED_SUFFIX = QStringLiteral(" · 已筛选");

}  // namespace

RuleAlerts::RuleAlerts(TokenMonitor& window, const Clock& clock)
    : window_(window)
    , clock_(clock)
    , batcher_(clock)
    , actions_(new RuleMenuActions(this))
    , header_menu_(new QMenu(&window))
{
    actions_->add_table_entries_to(*header_menu_);
    connect(actions_->edit_rule, &QAction::triggered, this, &RuleAlerts::edit_rule);
    connect(actions_->filter, &QAction::toggled, this, &RuleAlerts::set_filtered);
    connect(actions_->alerts, &QAction::toggled, this, &RuleAlerts::set_alerts_on);
    connect(actions_->show_window, &QAction::triggered, this, &RuleAlerts::show_window);
    // Exactly what the window's close button does.
    connect(actions_->quit, &QAction::triggered, &window_, &QWidget::close);

    QHeaderView* header = window_.right_table()->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &RuleAlerts::show_header_menu);

    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_ = std::make_unique<MonitorTray>(*actions_);
}

RuleAlerts::~RuleAlerts() = default;

void RuleAlerts::show_header_menu(const QPoint& position)
{
    header_menu_->popup(window_.right_table()->horizontalHeader()->mapToGlobal(position));
}

const TokenRule& RuleAlerts::rule() const
{
    return window_.store().rule();
}

void RuleAlerts::set_rule(const TokenRule& rule)
{
    window_.store().set_rule(rule);
    if (actions_->filter->isChecked())
        window_.update_display();
    Q_EMIT rule_changed();
}

void RuleAlerts::edit_rule()
{
    RuleDialog dialog(rule(), &window_);
    dialog.keep_settings_box->setChecked(actions_->keep_settings->isChecked());
    if (dialog.exec() != QDialog::Accepted)
        return;
    set_rule(dialog.rule());
    actions_->keep_settings->setChecked(dialog.keep_settings_box->isChecked());
}

void RuleAlerts::set_filtered(bool on)
{
    window_.store().set_ranking_filtered(on);
    window_.ranking_title()->setText(on ? RANKING_TITLE + FILTERED_SUFFIX : RANKING_TITLE);
    window_.update_display();
}

// Alerts start quietly: what passes already is counted as known, and only
// tokens that start to pass from now on are announced. Announcements still
// gathering when alerts go off are dropped.
void RuleAlerts::set_alerts_on(bool on)
{
    TokenStore& store = window_.store();
    store.set_noting_new_passers(on);
    if (!on) {
        batcher_.drop_pending();
        return;
    }
    store.right_table_candidates().visit_ranked(true, [&](const CandidateMap::value_type& entry) {
        batcher_.mark_known(entry.first);
        return true;
    });
    window_.show_temp_status(QStringLiteral("提醒已开启: 当前 %1 个代币符合规则")
                                 .arg(store.right_table_candidates().passing_count()));
}

void RuleAlerts::show_window()
{
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

void RuleAlerts::open_alert(const QString& address)
{
    show_window();
    window_.search_input()->setText(address);
    window_.handle_search();
}

void RuleAlerts::after_refresh()
{
    const bool alerts_on = actions_->alerts->isChecked();
    if (alerts_on)
        announce_new_passers();
    if (!alerts_on && !tray_)
        return;
    tool_tip_ = describe_state();
    if (tray_)
        tray_->set_tool_tip(tool_tip_);
    if (!alerts_on)
        return;
    const std::vector<Announcement> due = batcher_.take_due();
    if (due.empty())
        return;
    channel().deliver(alert_message(due, clock_.now()));
    if (actions_->sound->isChecked())
        sound().play();
}

void RuleAlerts::announce_new_passers()
{
    for (NewPasser& passer : window_.store().take_new_passers())
        batcher_.announce(passer.address, std::move(passer.record));
}

QString RuleAlerts::describe_state() const
{
    const CandidateMap& candidates = window_.store().right_table_candidates();
    const QString pass = QStringLiteral("符合规则: %1 / %2 个候选代币")
                             .arg(candidates.passing_count())
                             .arg(candidates.size());
    const std::optional<double> last = window_.last_market_message_at();
    if (!last)
        return pass + QStringLiteral("\n尚未收到行情消息");
    const double ago = std::max(0.0, std::floor(clock_.now() - *last));
    return pass + QStringLiteral("\n最近行情消息: %1 秒前").arg(ago, 0, 'f', 0);
}

AlertChannel& RuleAlerts::channel()
{
    if (!channel_) {
        channel_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(),
            tray_ ? &tray_->icon() : nullptr, window_,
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
