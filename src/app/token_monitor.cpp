#include "token_monitor.h"

#include <exception>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "build_settings.h"
#include "kept_settings.h"
#include "rule_alerts.h"
#include "stream_status_text.h"
#include "tokens/tracked_tokens.h"
#include "views/contract_search.h"
#include "views/hover_hold.h"
#include "views/new_token_table.h"
#include "views/ranking_table.h"
#include "views/table_cells.h"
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
    rule_alerts_ = std::make_unique<RuleAlerts>(store_, *options_.clock, this);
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
    contract_search_ = std::make_unique<ContractSearch>(store_, *search_input_);
    return controls_layout;
}

QLayout* TokenMonitor::build_tables_row()
{
    auto* tables_layout = new QHBoxLayout;

    auto* left_layout = new QVBoxLayout;
    new_tokens_title_ = plain_label(NEW_TOKENS_TITLE, this);
    new_tokens_title_->setAlignment(Qt::AlignCenter);
    left_layout->addWidget(new_tokens_title_);
    left_table_ = new NewTokenTable(this);
    left_layout->addWidget(left_table_);
    tables_layout->addLayout(left_layout, 1);

    auto* right_layout = new QVBoxLayout;
    ranking_title_ = plain_label(RANKING_TITLE, this);
    ranking_title_->setAlignment(Qt::AlignCenter);
    right_layout->addWidget(ranking_title_);
    right_table_ = new RankingTable(*options_.clock, this);
    right_table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    right_layout->addWidget(right_table_);
    tables_layout->addLayout(right_layout, 2);

    return tables_layout;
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

void TokenMonitor::show_at_start()
{
    if (place_restored_)
        show();
    else
        showMaximized();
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
    // Set before run() and not set back: whether the task has ended is read from the client.
    ws_task_started_ = true;
    ws_client_->run();
}

bool TokenMonitor::ws_task_pending() const
{
    return ws_task_started_ && !ws_client_->is_finished();
}

void TokenMonitor::finish_websocket_task(int limit_ms)
{
    // Covers a task that was not started as well as one that has already finished.
    if (!ws_task_pending())
        return;
    QEventLoop loop;
    connect(ws_client_.get(), &WebSocketClient::finished, &loop, &QEventLoop::quit);
    // Bounds the wait if the client does not finish. The loop is the timer's context object, so a
    // timeout after this method has returned does nothing.
    QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
    ws_client_->cancel();
    // Asked again because cancel() may end the task at once, and a quit() that comes before exec()
    // has no effect: the loop would then run for the full limit_ms.
    if (ws_task_pending())
        loop.exec();
}

void TokenMonitor::update_display()
{
    follow_exposure();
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

// Shown yet minimised, or unexposed once the window system has told (covered,
// where it says so): nothing of the tables can be seen. A window that is not
// shown at all (never, or hidden) keeps its tables drawn, as they were read.
void TokenMonitor::follow_exposure()
{
    const QWindow* handle = windowHandle();
    const bool unseen
        = isVisible() && (isMinimized() || (handle && exposure_known_ && !handle->isExposed()));
    const bool shown = !unseen;
    try {
        const CellReadError left_error = left_table_->set_shown(shown);
        const CellReadError right_error = right_table_->set_shown(shown);
        if (const CellReadError& first = left_error ? left_error : right_error)
            print_refresh_error(*first);
    } catch (const std::exception& failure) {
        print_refresh_error(QString::fromUtf8(failure.what()));
    }
}

void TokenMonitor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        follow_exposure();
}

void TokenMonitor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    }
}

// The window's exposure comes to its QWindow, not to the widget.
bool TokenMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        exposure_known_ = true;
        follow_exposure();
    }
    return QWidget::eventFilter(watched, event);
}

// The failure's text may quote what the stream sent: escaped and cut, so the
// diagnostic stays one short line.
void TokenMonitor::print_refresh_error(const QString& message)
{
    options_.print(QStringLiteral("ERROR: UI刷新时发生错误: ") + one_line_text(message));
}

void TokenMonitor::update_status_bar(const QString& message)
{
    // A temporary text's timer may still be running; when it ends it restores this newer message,
    // not the one before it.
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
    // Stamped before the store works through the message, so it counts as received even if some of
    // its elements fail.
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
    monitor::copy_to_clipboard(
        text, [this](const QString& shown, int ms) { show_temp_status(shown, ms); });
}

void TokenMonitor::closeEvent(QCloseEvent* event)
{
    options_.print(QStringLiteral("Close event triggered. Shutting down..."));
    update_status_bar(QStringLiteral("正在关闭..."));
    if (kept_settings_)
        kept_settings_->save_if_kept();  // the window's and the board's places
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
