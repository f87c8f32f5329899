// The one place where the parts meet. The search, the tables, the rule's
// switches, the tray, the alerts, the kept settings and the windows a trader
// opens (detail, board, alert record, backtest) only emit signals and know
// neither the window nor each other; what each signal does is connected
// here, and those windows are made here. docs/ARCHITECTURE.md indexes every
// connection.

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "kept_settings.h"
#include "monitor_tray.h"
#include "rule_alerts.h"
#include "token_monitor.h"
#include "tokens/token_stage.h"
#include "tokens/tracked_tokens.h"
#include "views/alert_record_window.h"
#include "views/app_theme.h"
#include "views/backtest_window.h"
#include "views/column_choice.h"
#include "views/contract_search.h"
#include "views/hover_hold.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"
#include "views/table_cells.h"
#include "views/token_detail_window.h"
#include "views/token_row_action.h"
#include "views/watchlist_window.h"
#include "views/window_place.h"

namespace monitor {

void TokenMonitor::connect_parts()
{
    connect(search_button_, &QPushButton::clicked, this, &TokenMonitor::handle_search);
    connect(clear_search_button_, &QPushButton::clicked, this, &TokenMonitor::handle_clear_search);
    // Ctrl+F from anywhere in the window: ready to type over the last key.
    connect(find_shortcut_, &QShortcut::activated, this, [this] {
        search_input_->setFocus(Qt::ShortcutFocusReason);
        search_input_->selectAll();
    });
    connect(contract_search_.get(), &ContractSearch::pin_requested, this,
        [this](const TokenRecord& token) {
            store_.set_search_result_token(token);
            update_display();
        });
    connect(contract_search_.get(), &ContractSearch::unpin_requested, this, [this] {
        store_.set_search_result_token(nullptr);
        update_display();
    });
    connect_status_requests(*contract_search_);

    connect(left_table_, &NewTokenTable::token_activated, this, &TokenMonitor::show_token_detail);
    connect(right_table_, &RankingTable::token_activated, this, &TokenMonitor::show_token_detail);
    connect_status_requests(*left_table_);
    connect_status_requests(*right_table_);
    QHeaderView* header = right_table_->horizontalHeader();
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        rule_alerts_->header_menu().popup(header->mapToGlobal(at));
    });

    RuleAlerts& rules = *rule_alerts_;
    connect(&rules, &RuleAlerts::filter_changed, this, &TokenMonitor::show_ranking_filtered);
    connect(&rules, &RuleAlerts::rule_changed, this, [this] {
        if (store_.ranking_filtered())
            show_ranking_filtered();
    });
    connect(&rules, &RuleAlerts::show_window_requested, this, &TokenMonitor::show_window);
    if (MonitorTray* tray = rules.tray())
        connect(tray, &MonitorTray::show_window_requested, this, &TokenMonitor::show_window);
    connect(&rules, &RuleAlerts::pin_requested, this, &TokenMonitor::pin_token);
    connect_status_requests(rules);
    connect(
        rules.actions().stage_board, &QAction::triggered, this, &TokenMonitor::show_stage_board);
    connect(
        rules.actions().backtest, &QAction::triggered, this, &TokenMonitor::show_backtest_window);
    connect(&rules, &RuleAlerts::alert_record_requested, this, &TokenMonitor::show_alert_record);
    connect(rules.actions().watchlist, &QAction::triggered, this, &TokenMonitor::show_watchlist);
    TokenRowAction* watch = rules.actions().watch_token;
    connect_watch_entry(*watch);
    for (QAction* action : { rules.actions().stage_board, static_cast<QAction*>(watch) }) {
        left_table_->add_row_menu_action(action);
        right_table_->add_row_menu_action(action);
    }
    rules.header_menu().addAction(right_table_->column_choice().action());
    connect(rules.actions().dark_theme, &QAction::toggled, this, &set_dark_theme);
    connect_hover_holds();
    // Exactly what the window's close button does.
    connect(rules.actions().quit, &QAction::triggered, this, &QWidget::close);
    connect(this, &TokenMonitor::refreshed, &rules, [this] {
        // A token kept on the watchlist is watched again once the market brings it.
        watch_arrived_tokens(store_, options_.clock->now());
        rule_alerts_->after_refresh(last_market_message_at_);
    });
}

// 加入自选 / 移出自选: the entry names what it will do for the token it was
// prepared for, and does it.
void TokenMonitor::connect_watch_entry(TokenRowAction& watch)
{
    connect(&watch, &TokenRowAction::preparing, this, [this, &watch](const QString& address) {
        watch.setText(store_.watchlist().contains(address.toStdString())
                ? QStringLiteral("移出自选")
                : QStringLiteral("加入自选"));
    });
    connect(&watch, &QAction::triggered, this, [this, &watch] { toggle_watched(watch.address()); });
}

template <typename Part>
void TokenMonitor::connect_status_requests(Part& part)
{
    connect(&part, &Part::status_text_requested, this, &TokenMonitor::show_temp_status);
}

// 悬停时暂停刷新: a table under the pointer keeps its rows and says so in
// its title; it shows the market again as soon as the pointer leaves.
void TokenMonitor::connect_hover_holds()
{
    for (HoverHold* hold : { &left_table_->hover_hold(), &right_table_->hover_hold() }) {
        connect(
            rule_alerts_->actions().hover_pause, &QAction::toggled, hold, &HoverHold::set_enabled);
        connect(hold, &HoverHold::held_changed, this, [this](bool held) {
            show_table_titles();
            if (!held)
                update_display();
        });
    }
}

// What a restart brings back when the trader ticks 记住这些设置: the rule and
// these switches, one line each. They are restored first and connected
// after, so that restoring them saves nothing.
void TokenMonitor::keep_settings()
{
    RuleMenuActions& actions = rule_alerts_->actions();
    kept_settings_ = std::make_unique<KeptSettings>(
        options_.settings_file, *actions.keep_settings,
        [this]() -> const TokenRule& { return rule_alerts_->rule(); },
        [this](const TokenRule& rule) { rule_alerts_->set_rule(rule); });
    KeptSettings& kept = *kept_settings_;
    connect_status_requests(kept);
    const std::pair<QString, QAction*> switches[] = {
        { QStringLiteral("filter"), actions.filter },
        { QStringLiteral("alerts"), actions.alerts },
        { QStringLiteral("watch_alerts"), actions.watch_alerts },
        { QStringLiteral("sound"), actions.sound },
        { QStringLiteral("hover_pause"), actions.hover_pause },
        { QStringLiteral("dark_theme"), actions.dark_theme },
    };
    for (const auto& [key, action] : switches)
        kept.add_switch(key, *action);
    kept.add_addresses(
        QStringLiteral("watchlist"), Watchlist::MAX_WATCHED,
        [this] {
            QStringList addresses;
            for (const std::string& address : store_.watchlist().addresses())
                addresses << QString::fromStdString(address);
            return addresses;
        },
        [this](const QStringList& addresses) {
            for (const QString& address : addresses)
                store_.watchlist().expect(address.toStdString());
        });
    kept.add_number(
        QStringLiteral("stage_threshold"), STAGE_THRESHOLD_LOWEST, STAGE_THRESHOLD_HIGHEST,
        [this] { return store_.stages().threshold(); },
        [this](double threshold) { store_.set_stage_threshold(threshold, options_.clock->now()); });
    for (const auto& [key, choice] :
        { std::pair { QStringLiteral("new_token_columns"), &left_table_->column_choice() },
            std::pair { QStringLiteral("ranking_columns"), &right_table_->column_choice() } }) {
        kept.add_text(
            key, [choice] { return choice->kept_text(); },
            [choice](const QString& text) { choice->restore(text); });
    }
    kept.add_text(
        QStringLiteral("window_place"), [this] { return window_place_text(*this); },
        [this](const QString& text) { place_restored_ = restore_window_place(*this, text); });
    kept.add_text(
        QStringLiteral("board_place"),
        [this] {
            const auto* board = findChild<StageBoard*>(QString(), Qt::FindDirectChildrenOnly);
            return board ? window_place_text(*board) : kept_board_place_;
        },
        [this](const QString& text) { kept_board_place_ = text; });
    kept.start();
    rule_alerts_->switch_on_at_first_judgement();

    connect(actions.keep_settings, &QAction::toggled, &kept, &KeptSettings::keep);
    connect(rule_alerts_.get(), &RuleAlerts::rule_changed, &kept, &KeptSettings::save_if_kept);
    for (const auto& [key, action] : switches)
        connect(action, &QAction::toggled, &kept, &KeptSettings::save_if_kept);
    for (const ColumnChoice* choice :
        { &left_table_->column_choice(), &right_table_->column_choice() })
        connect(choice, &ColumnChoice::changed, &kept, &KeptSettings::save_if_kept);
}

void TokenMonitor::show_token_detail(const TokenRecord& token)
{
    const QString address = token ? whole_field_text(*token, CONTRACT_ADDRESS_KEY) : QString();
    for (TokenDetailWindow* open : findChildren<TokenDetailWindow*>(Qt::FindDirectChildrenOnly)) {
        // A window whose token left the pool keeps its last data; the token
        // back in the pool is a new one, for a new window.
        const bool came_back
            = open->left_the_pool() && store_.all_tokens_pool().contains(address.toStdString());
        if (open->address() == address && !came_back) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    // A token the pool holds is tracked from now on and its history kept
    // while the window is open.
    HistoryWatch watch = watch_pooled_token(store_, address.toStdString(), options_.clock->now());
    auto* window = new TokenDetailWindow(store_, token, std::move(watch), *options_.clock, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &TokenMonitor::refreshed, window, &TokenDetailWindow::follow_store);
    connect_status_requests(*window);
    connect_watch_entry(window->watch_action());
    window->watch_action().prepare(window->address());
    window->show();
}

// 规则回测: one window, made at the first call; its runs are its own.
void TokenMonitor::show_backtest_window()
{
    auto* window = findChild<BacktestWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new BacktestWindow(store_, this);
    window->show();
    window->raise();
    window->activateWindow();
}

void TokenMonitor::show_stage_board()
{
    if (auto* open = findChild<StageBoard*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* board = new StageBoard(store_, *options_.clock, this);
    board->setAttribute(Qt::WA_DeleteOnClose);
    connect(board, &StageBoard::token_activated, this, &TokenMonitor::show_token_detail);
    connect_status_requests(*board);
    board->add_row_menu_action(rule_alerts_->actions().stage_board);
    board->add_row_menu_action(rule_alerts_->actions().watch_token);
    connect(this, &TokenMonitor::refreshed, board, &StageBoard::refresh);
    restore_window_place(*board, kept_board_place_);
    connect(board, &StageBoard::closing, this, [this, board] {
        kept_board_place_ = window_place_text(*board);
        if (kept_settings_)
            kept_settings_->save_if_kept();
    });
    connect(board, &StageBoard::threshold_requested, this, [this](double threshold) {
        store_.set_stage_threshold(threshold, options_.clock->now());
        if (kept_settings_)
            kept_settings_->save_if_kept();
    });
    board->show();
}

void TokenMonitor::show_alert_record()
{
    if (auto* open = findChild<AlertRecordWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* record = new AlertRecordWindow(store_, this);
    record->setAttribute(Qt::WA_DeleteOnClose);
    record->add_row_menu_action(rule_alerts_->actions().stage_board);
    record->add_row_menu_action(rule_alerts_->actions().watch_token);
    connect(this, &TokenMonitor::refreshed, record, &AlertRecordWindow::refresh);
    connect(record, &AlertRecordWindow::token_activated, this, &TokenMonitor::show_token_detail);
    connect_status_requests(*record);
    record->show();
}

void TokenMonitor::show_watchlist()
{
    if (auto* open = findChild<WatchlistWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* watchlist = new WatchlistWindow(store_, *options_.clock, this);
    watchlist->setAttribute(Qt::WA_DeleteOnClose);
    watchlist->add_row_menu_action(rule_alerts_->actions().stage_board);
    watchlist->add_row_menu_action(rule_alerts_->actions().watch_token);
    connect(this, &TokenMonitor::refreshed, watchlist, &WatchlistWindow::refresh);
    connect(watchlist, &WatchlistWindow::token_activated, this, &TokenMonitor::show_token_detail);
    connect_status_requests(*watchlist);
    watchlist->show();
}

// The open lists show the change at once, not at the next tick.
void TokenMonitor::toggle_watched(const QString& address)
{
    const std::string key = address.toStdString();
    if (store_.watchlist().remove(key))
        show_temp_status(QStringLiteral("已移出自选"));
    else if (watch_token(store_, key, options_.clock->now()))
        show_temp_status(QStringLiteral("已加入自选"));
    else
        show_temp_status(QStringLiteral("无法加入自选"));
    if (auto* open = findChild<WatchlistWindow*>(QString(), Qt::FindDirectChildrenOnly))
        open->refresh();
    for (TokenDetailWindow* open : findChildren<TokenDetailWindow*>(Qt::FindDirectChildrenOnly))
        open->watch_action().prepare(open->address());
    if (kept_settings_)
        kept_settings_->save_if_kept();
}

}  // namespace monitor
