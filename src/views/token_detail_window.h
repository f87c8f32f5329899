#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QWidget>

#include "tokens/clock.h"
#include "tokens/token_history.h"
#include "tokens/token_store.h"
#include "views/status_request.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace monitor {

class StatusLine;
class TokenDetailCharts;
class TokenDetailMarks;
class TokenRowAction;

// One token looked into, in a window of its own: its name, address, age and
// links, its score with the breakdown, and its history in charts that follow
// the store. A token the pool drops keeps its last data here.
class TokenDetailWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int BREAKDOWN_PART = 0;
    static constexpr int BREAKDOWN_POINTS = 1;
    static constexpr int BREAKDOWN_INPUTS = 2;

    // `store` and `clock` must outlive the window's use of them (its
    // destructor touches neither). `watch` holds the token's history while the
    // window lives; empty when the pool no longer held the token.
    TokenDetailWindow(const TokenStore& store, TokenRecord token, HistoryWatch watch,
        const Clock& clock, QWidget* parent = nullptr);

    QString address() const { return address_; }

    // Catches up with the store: the age always, the rest only when the
    // token's history moved.
    void follow_store();

    bool left_the_pool() const { return left_the_pool_; }

    // 加入自选 / 移出自选 for the window's token, behind its button: whoever
    // connects it names and carries out the entry, as for the rows' menus.
    TokenRowAction& watch_action() const { return *watch_action_; }

    // Reached by tests.
    QLabel* name_label() const { return name_label_; }
    QLabel* symbol_label() const { return symbol_label_; }
    QLabel* address_label() const { return address_label_; }
    QLabel* age_label() const { return age_label_; }
    QLabel* score_label() const { return score_label_; }
    QLabel* gone_label() const { return gone_label_; }
    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* page_button() const { return page_button_; }
    QPushButton* bscscan_button() const { return bscscan_button_; }
    QPushButton* watch_button() const { return watch_button_; }
    // A QPushButton showing the host when the link may be opened, else a QLabel.
    QWidget* website_link() const { return website_link_; }
    QWidget* twitter_link() const { return twitter_link_; }
    QTableWidget* breakdown_table() const { return breakdown_table_; }
    TokenDetailCharts* charts() const { return charts_; }
    TokenDetailMarks* marks() const { return marks_; }
    // The window's own status line: copy confirmations, links that failed.
    QLabel* status_line() const;

Q_SIGNALS:
    // A temporary text for the status line (the address copied).
    void status_text_requested(const QString& text, int duration_ms);

private:
    QLayout* build_header();
    QLayout* build_links();
    QPushButton* build_watch_button();
    QWidget* social_link(std::string_view key, const QString& caption, QLayout& row);
    void attach_to_history();
    void show_token();
    void show_breakdown();
    void show_age();
    void update_presence();

    const TokenStore& store_;
    TokenRecord token_;
    const Clock& clock_;
    QString address_;
    HistoryWatch series_;
    StatusLine* status_line_;
    // Shows a text in the window's own line and asks for it in the main one.
    StatusRequest status_;
    std::uint64_t drawn_revision_ = 0;
    bool left_the_pool_ = false;

    QLabel* name_label_ = nullptr;
    QLabel* symbol_label_ = nullptr;
    QLabel* address_label_ = nullptr;
    QLabel* age_label_ = nullptr;
    QLabel* score_label_ = nullptr;
    QLabel* gone_label_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* page_button_ = nullptr;
    QPushButton* bscscan_button_ = nullptr;
    TokenRowAction* watch_action_ = nullptr;
    QPushButton* watch_button_ = nullptr;
    QWidget* website_link_ = nullptr;
    QWidget* twitter_link_ = nullptr;
    QTableWidget* breakdown_table_ = nullptr;
    TokenDetailCharts* charts_ = nullptr;
    TokenDetailMarks* marks_ = nullptr;
};

}  // namespace monitor
