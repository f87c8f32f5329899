#include "token_monitor.h"

#include <exception>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "build_settings.h"
#include "kept_settings.h"
#include "rule_alerts.h"
#include "stream_status_text.h"
#include "tokens/tracked_tokens.h"
#include "views/app_theme.h"
#include "views/contract_search.h"
#include "views/hover_hold.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/stage_board.h"
#include "views/table_cells.h"
#include "views/token_detail_window.h"
#include "views/token_links.h"

namespace monitor {

namespace {

const QString INITIAL_STATUS = QStringLiteral("正在初始化...");
const QString RANKING_TITLE = QStringLiteral("独家潜力币排行榜 (点击名称跳转)");
const QString FILTERED_SUFFIX = QStringLiteral(" · 已筛选");
const QString NEW_TOKENS_TITLE = QStringLiteral("全局新币 (点击名称跳转)");

// Every label shows its text as written: the status line quotes what servers
// and the stream send, and no label of this window reads markup.
QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TokenMonitor::TokenMonitor(MonitorOptions options)
    : QWidget(nullptr)
    , options_(std::move(options))
    , store_(options_.max_pool_tokens)
    , lasting_status_(INITIAL_STATUS)
{
    setWindowTitle(QString::fromUtf8(build_settings::WINDOW_TITLE));
    ws_client_ = std::make_unique<WebSocketClient>(*this, options_.stream);
    init_ui();
    rule_alerts_ = std::make_unique<RuleAlerts>(store_, *options_.clock, *this, this);
    connect_parts();

    temp_status_timer_ = new QTimer(this);
    temp_status_timer_->setSingleShot(true);
    connect(temp_status_timer_, &QTimer::timeout, this, &TokenMonitor::restore_status);

    cleanup_timer_ = new QTimer(this);
    connect(cleanup_timer_, &QTimer::timeout, this, &TokenMonitor::cleanup_token_pool);
    cleanup_timer_->start(CLEANUP_INTERVAL_MS);
    cleanup_slice_timer_ = new QTimer(this);
    cleanup_slice_timer_->setSingleShot(true);
    cleanup_slice_timer_->setInterval(0);
    connect(cleanup_slice_timer_, &QTimer::timeout, this, &TokenMonitor::continue_cleanup);

    gui_refresh_timer_ = new QTimer(this);
    connect(gui_refresh_timer_, &QTimer::timeout, this, &TokenMonitor::update_display);
    gui_refresh_timer_->start(GUI_REFRESH_RATE_MS);

    if (!options_.settings_file.isEmpty())
        keep_settings();
}

// The client talks to this window until its last signal; it goes first.
TokenMonitor::~TokenMonitor()
{
    ws_client_.reset();
    kept_settings_.reset();
    rule_alerts_.reset();
}

// What a restart brings back when the trader ticks 记住这些设置: the rule and
// these switches, one line each.
void TokenMonitor::keep_settings()
{
    RuleMenuActions& actions = rule_alerts_->actions();
    kept_settings_ = std::make_unique<KeptSettings>(options_.settings_file, *rule_alerts_, *this);
    kept_settings_->add_switch(QStringLiteral("filter"), *actions.filter);
    kept_settings_->add_switch(QStringLiteral("alerts"), *actions.alerts);
    kept_settings_->add_switch(QStringLiteral("sound"), *actions.sound);
    kept_settings_->add_switch(QStringLiteral("hover_pause"), *actions.hover_pause);
    kept_settings_->add_switch(QStringLiteral("dark_theme"), *actions.dark_theme);
    kept_settings_->add_number(
        QStringLiteral("stage_threshold"), STAGE_THRESHOLD_LOWEST, STAGE_THRESHOLD_HIGHEST,
        [this] { return store_.stages().threshold(); },
        [this](double threshold) { store_.set_stage_threshold(threshold, options_.clock->now()); });
    kept_settings_->start();
}

void TokenMonitor::init_ui()
{
    auto* main_layout = new QVBoxLayout(this);
    main_layout->addLayout(build_controls_row());
    main_layout->addLayout(build_tables_row());
    status_label_ = plain_label(INITIAL_STATUS, this);
    // A long text is cut at the window's edge instead of widening the window.
    status_label_->setSizePolicy(
        QSizePolicy::Ignored, status_label_->sizePolicy().verticalPolicy());
    main_layout->addWidget(status_label_);
}

QLayout* TokenMonitor::build_controls_row()
{
    auto* controls_layout = new QHBoxLayout;
    controls_layout->addWidget(plain_label(QStringLiteral("登录账号: (预留)"), this));
    controls_layout->addWidget(plain_label(QStringLiteral("交易面板: (预留)"), this));
    controls_layout->addStretch(1);
    controls_layout->addWidget(plain_label(QStringLiteral("查找合约:"), this));

    search_input_ = new QLineEdit(this);
    search_input_->setPlaceholderText(QStringLiteral("输入合约地址..."));
    search_input_->setFixedWidth(300);
    controls_layout->addWidget(search_input_);

    search_button_ = new QPushButton(QStringLiteral("查找"), this);
    controls_layout->addWidget(search_button_);

    clear_search_button_ = new QPushButton(QStringLiteral("清除"), this);
    controls_layout->addWidget(clear_search_button_);

    find_shortcut_ = new QShortcut(QKeySequence::Find, this);
    contract_search_ = std::make_unique<ContractSearch>(store_, *search_input_, *this);
    return controls_layout;
}

QLayout* TokenMonitor::build_tables_row()
{
    auto* tables_layout = new QHBoxLayout;

    auto* left_layout = new QVBoxLayout;
    new_tokens_title_ = plain_label(NEW_TOKENS_TITLE, this);
    new_tokens_title_->setAlignment(Qt::AlignCenter);
    left_layout->addWidget(new_tokens_title_);
    left_table_ = new NewTokenTable(*this, this);
    left_layout->addWidget(left_table_);
    tables_layout->addLayout(left_layout, 1);

    auto* right_layout = new QVBoxLayout;
    ranking_title_ = plain_label(RANKING_TITLE, this);
    ranking_title_->setAlignment(Qt::AlignCenter);
    right_layout->addWidget(ranking_title_);
    right_table_ = new RankingTable(*options_.clock, *this, this);
    right_table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    right_layout->addWidget(right_table_);
    tables_layout->addLayout(right_layout, 2);

    return tables_layout;
}

// The one place where the parts meet: the search, the tables, the rule's
// switches, the tray and the alerts only emit signals, and what each one
// does to the window is connected here.
void TokenMonitor::connect_parts()
{
    connect(search_button_, &QPushButton::clicked, this, &TokenMonitor::handle_search);
    connect(clear_search_button_, &QPushButton::clicked, this, &TokenMonitor::handle_clear_search);
    // Ctrl+F from anywhere in the window: ready to type over the last key.
    connect(find_shortcut_, &QShortcut::activated, this, [this] {
        search_input_->setFocus(Qt::ShortcutFocusReason);
        search_input_->selectAll();
    });
    connect(
        contract_search_.get(), &ContractSearch::pin_changed, this, &TokenMonitor::update_display);

    connect(left_table_, &NewTokenTable::token_activated, this, &TokenMonitor::show_token_detail);
    connect(right_table_, &RankingTable::token_activated, this, &TokenMonitor::show_token_detail);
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
    connect(&rules, &RuleAlerts::pin_requested, this, &TokenMonitor::pin_token);
    connect(
        rules.actions().stage_board, &QAction::triggered, this, &TokenMonitor::show_stage_board);
    left_table_->add_row_menu_action(rules.actions().stage_board);
    right_table_->add_row_menu_action(rules.actions().stage_board);
    connect(rules.actions().dark_theme, &QAction::toggled, this, &set_dark_theme);
    connect_hover_holds();
    // Exactly what the window's close button does.
    connect(rules.actions().quit, &QAction::triggered, this, &QWidget::close);
    connect(this, &TokenMonitor::refreshed, &rules,
        [this] { rule_alerts_->after_refresh(last_market_message_at_); });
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

void TokenMonitor::show_table_titles()
{
    new_tokens_title_->setText(held_title(NEW_TOKENS_TITLE, left_table_->hover_hold().held()));
    const QString ranking
        = store_.ranking_filtered() ? RANKING_TITLE + FILTERED_SUFFIX : RANKING_TITLE;
    ranking_title_->setText(held_title(ranking, right_table_->hover_hold().held()));
}

// A filter or rule the trader just set shows at once, even in a held table.
void TokenMonitor::show_ranking_filtered()
{
    show_table_titles();
    right_table_->hover_hold().let_through_once();
    update_display();
}

void TokenMonitor::show_window()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TokenMonitor::pin_token(const QString& address)
{
    search_input_->setText(address);
    handle_search();
}

void TokenMonitor::start_websocket_task()
{
    ws_task_started_ = true;
    ws_client_->run();
}

bool TokenMonitor::ws_task_pending() const
{
    return ws_task_started_ && !ws_client_->is_finished();
}

void TokenMonitor::finish_websocket_task(int limit_ms)
{
    if (!ws_task_pending())
        return;
    QEventLoop loop;
    connect(ws_client_.get(), &WebSocketClient::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
    ws_client_->cancel();
    if (ws_task_pending())
        loop.exec();
}

void TokenMonitor::update_display()
{
    try {
        const CellReadError left_error = left_table_->refresh_left_table(store_.new_tokens_list());
        const CellReadError right_error = right_table_->refresh_right_table(store_);
        if (const CellReadError& first = left_error ? left_error : right_error)
            print_refresh_error(*first);
    } catch (const std::exception& failure) {
        print_refresh_error(QString::fromUtf8(failure.what()));
    }
    track_shown_tokens(store_, right_table_->displayed_top_tokens(), options_.clock->now());
    Q_EMIT refreshed();
}

// The failure's text may quote what the stream sent: escaped and cut, so the
// diagnostic stays one short line.
void TokenMonitor::print_refresh_error(const QString& message)
{
    options_.print(QStringLiteral("ERROR: UI刷新时发生错误: ") + one_line_text(message));
}

void TokenMonitor::update_status_bar(const QString& message)
{
    lasting_status_ = message;
    set_status_text(message);
}

void TokenMonitor::handle_stream_event(const StreamEvent& event)
{
    update_status_bar(stream_status_text(event));
}

// Only the newest temporary text's timer runs: restarting it drops the older
// one, so a newer message is never cut short. When it ends, the line goes
// back to the last lasting text instead of claiming a connection.
void TokenMonitor::show_temp_status(const QString& message, int duration_ms)
{
    set_status_text(message);
    temp_status_timer_->start(duration_ms);
}

void TokenMonitor::restore_status()
{
    set_status_text(lasting_status_);
}

void TokenMonitor::set_status_text(const QString& text)
{
    status_label_->setText(text);
    Q_EMIT status_text_changed(text);
}

void TokenMonitor::handle_new_tokens(nlohmann::json tokens)
{
    last_market_message_at_ = options_.clock->now();
    report_failed_elements(store_.handle_new_tokens(std::move(tokens), options_.clock->now()));
}

void TokenMonitor::handle_update_tokens(nlohmann::json tokens)
{
    last_market_message_at_ = options_.clock->now();
    report_failed_elements(store_.handle_update_tokens(std::move(tokens), options_.clock->now()));
}

void TokenMonitor::report_failed_elements(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        options_.print(
            QStringLiteral("Caught exception: ") + one_line_text(QString::fromStdString(message)));
}

void TokenMonitor::cleanup_token_pool()
{
    if (cleanup_slice_timer_->isActive())
        return;  // the cleanup under way is judging at its own time
    store_.begin_cleanup(options_.clock->now());
    continue_cleanup();
}

void TokenMonitor::continue_cleanup()
{
    if (store_.cleanup_slice(CLEANUP_SLICE_TOKENS)) {
        cleanup_slice_timer_->start();
        return;
    }
    const std::size_t removed = store_.finish_cleanup();
    if (removed > 0)
        update_status_bar(QStringLiteral("内存已清理，移除 %1 个旧代币").arg(removed));
}

void TokenMonitor::handle_search()
{
    contract_search_->handle_search();
}

void TokenMonitor::handle_clear_search()
{
    contract_search_->handle_clear_search();
}

void TokenMonitor::copy_to_clipboard(const QString& text)
{
    monitor::copy_to_clipboard(text, *this);
}

void TokenMonitor::show_token_detail(const TokenRecord& token)
{
    const QString address = token ? field_text(*token, CONTRACT_ADDRESS_KEY) : QString();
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
    auto* window = new TokenDetailWindow(store_, token, *options_.clock, *this, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &TokenMonitor::refreshed, window, &TokenDetailWindow::follow_store);
    window->show();
}

void TokenMonitor::show_stage_board()
{
    if (auto* open = findChild<StageBoard*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* board = new StageBoard(store_, *options_.clock, *this, this);
    board->setAttribute(Qt::WA_DeleteOnClose);
    connect(board, &StageBoard::token_activated, this, &TokenMonitor::show_token_detail);
    connect(this, &TokenMonitor::refreshed, board, &StageBoard::refresh);
    if (kept_settings_)
        connect(board, &StageBoard::threshold_changed, kept_settings_.get(),
            &KeptSettings::save_if_kept);
    board->show();
}

void TokenMonitor::closeEvent(QCloseEvent* event)
{
    options_.print(QStringLiteral("Close event triggered. Shutting down..."));
    update_status_bar(QStringLiteral("正在关闭..."));
    cleanup_timer_->stop();
    cleanup_slice_timer_->stop();
    gui_refresh_timer_->stop();
    temp_status_timer_->stop();
    ws_client_->stop();
    if (ws_task_pending()) {
        options_.print(QStringLiteral("Cancelling background task..."));
        // The client meets the cancellation at its current wait, once this
        // handler has returned to the event loop.
        QTimer::singleShot(0, ws_client_.get(), &WebSocketClient::cancel);
    }
    QApplication::quit();
    event->accept();
}

}  // namespace monitor
