#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include "shared/diagnostics.h"
#include "stream/stream_owner.h"
#include "stream/websocket_client.h"
#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/status_request.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTimer;

namespace monitor {

class ContractSearch;
class KeptSettings;
class NewTokenTable;
class RankingTable;
class RuleAlerts;
class TokenRowAction;

inline constexpr int CLEANUP_INTERVAL_MS = 300000;
inline constexpr int GUI_REFRESH_RATE_MS = 1000;

// What tests may replace; production uses the defaults.
struct MonitorOptions {
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    StreamSettings stream;
    DiagnosticWriter print = print_to_stdout;
    std::size_t max_pool_tokens = MAX_POOL_TOKENS;
    // Where the rule and the switches are kept when the trader asks; empty:
    // never kept, no file is looked at.
    QString settings_file;
};

// The monitor's only window: owns the token store, the two tables, the
// search, the status line, the timers and the stream client, and keeps the
// system's operation names as thin entry points into the layers below. Its
// parts are connected, and its other windows made, in monitor_wiring.cpp.
class TokenMonitor final : public QWidget, public StreamOwner {
    Q_OBJECT
public:
    explicit TokenMonitor(MonitorOptions options = {});
    ~TokenMonitor() override;

    void start_websocket_task();
    // Ends the client's task: cancels it and serves the event loop until its
    // connection is closed, for at most `limit_ms`. Called after the loop quit.
    void finish_websocket_task(int limit_ms = 3000);

    void update_display();
    void update_status_bar(const QString& message);
    void handle_stream_event(const StreamEvent& event) override;
    void show_temp_status(const QString& message, int duration_ms = TEMP_STATUS_MS);

    void handle_new_tokens(nlohmann::json tokens) override;
    void handle_update_tokens(nlohmann::json tokens) override;
    // Starts a cleanup of the pool, done in slices with the event loop
    // running in between; its count is shown once, at the end.
    void cleanup_token_pool();

    void handle_search();
    void handle_clear_search();
    void copy_to_clipboard(const QString& text);
    // Shows the window, unminimised and raised (显示窗口, the tray, an alert).
    void show_window();
    // The first showing: where the kept settings placed the window, else maximised.
    void show_at_start();
    // Pins the token as a search for its address does (a click on an alert).
    void pin_token(const QString& address);
    // Opens the token's detail window, or raises the one already open.
    void show_token_detail(const TokenRecord& token);
    // Opens the lifecycle board, or raises the one open.
    void show_stage_board();
    void show_backtest_window();
    // Opens 提醒记录, or raises the one open.
    void show_alert_record();
    // Opens 自选, or raises the one open.
    void show_watchlist();
    // 加入自选 / 移出自选 for the token at `address`.
    void toggle_watched(const QString& address);

    // Reached by tests and by the process entry.
    TokenStore& store() { return store_; }
    WebSocketClient& ws_client() { return *ws_client_; }
    QLabel* status_label() const { return status_label_; }
    QLineEdit* search_input() const { return search_input_; }
    QPushButton* search_button() const { return search_button_; }
    QPushButton* clear_search_button() const { return clear_search_button_; }
    NewTokenTable* left_table() const { return left_table_; }
    RankingTable* right_table() const { return right_table_; }
    QTimer* cleanup_timer() const { return cleanup_timer_; }
    QTimer* gui_refresh_timer() const { return gui_refresh_timer_; }
    QLabel* ranking_title() const { return ranking_title_; }
    QLabel* new_tokens_title() const { return new_tokens_title_; }
    RuleAlerts& rule_alerts() { return *rule_alerts_; }
    // Null unless the options name a settings file.
    KeptSettings* kept_settings() const { return kept_settings_.get(); }
    // When the last market message came in, by the injected clock.
    std::optional<double> last_market_message_at() const { return last_market_message_at_; }

Q_SIGNALS:
    // Every text the status line shows, lasting or temporary.
    void status_text_changed(const QString& text);
    // After each update_display, for the alerts and the open panels to follow.
    void refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window shown again after it was minimised or covered draws at once
    // the rows its tables took while nothing showed.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_ui();
    QLayout* build_controls_row();
    QLayout* build_tables_row();
    // The wiring point (monitor_wiring.cpp): every connection between parts.
    void connect_parts();
    void connect_hover_holds();
    void connect_watch_entry(TokenRowAction& watch);
    template <typename Part>
    void connect_status_requests(Part& part);
    void show_table_titles();
    void show_ranking_filtered();
    void keep_settings();
    void restore_status();
    void continue_cleanup();
    void set_status_text(const QString& text);
    void report_failed_elements(const std::vector<std::string>& messages);
    void print_refresh_error(const QString& message);
    void follow_exposure();
    bool ws_task_pending() const;

    MonitorOptions options_;
    TokenStore store_;
    std::unique_ptr<WebSocketClient> ws_client_;
    bool ws_task_started_ = false;
    bool exposure_known_ = false;  // an expose event has come

    QLineEdit* search_input_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QPushButton* clear_search_button_ = nullptr;
    QShortcut* find_shortcut_ = nullptr;
    NewTokenTable* left_table_ = nullptr;
    RankingTable* right_table_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* ranking_title_ = nullptr;
    QLabel* new_tokens_title_ = nullptr;
    std::unique_ptr<ContractSearch> contract_search_;
    std::unique_ptr<RuleAlerts> rule_alerts_;
    std::unique_ptr<KeptSettings> kept_settings_;
    // Where the window and the board were kept: the window's was taken if
    // a screen of this session holds it; the board's waits for the board.
    bool place_restored_ = false;
    QString kept_board_place_;
    std::optional<double> last_market_message_at_;

    // The text the status line returns to when a temporary text ends.
    QString lasting_status_;
    QTimer* temp_status_timer_ = nullptr;
    QTimer* cleanup_timer_ = nullptr;
    QTimer* cleanup_slice_timer_ = nullptr;  // the next slice of a cleanup under way
    QTimer* gui_refresh_timer_ = nullptr;
};

}  // namespace monitor
