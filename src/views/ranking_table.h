#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QTableWidget>

#include "tokens/clock.h"
#include "tokens/ranking_rows.h"
#include "tokens/token_store.h"
#include "views/cell_read_error.h"
#include "views/kept_cells.h"
#include "views/status_request.h"

namespace monitor {

class ColumnFittedAfterwards;
class ColumnChoice;
class HoverHold;

// The right table: the best-scored candidates, the pinned search result on
// top, with one-shot price and buy highlights and a 3-second flash for rows
// that enter the table. The rows and their marks come from
// compute_ranking_rows; the table only paints the difference to what it shows.
class RankingTable : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int COLUMN_NAME = 0;
    static constexpr int COLUMN_SYMBOL = 1;
    static constexpr int COLUMN_ADDRESS = 2;
    static constexpr int COLUMN_SCORE = 3;
    static constexpr int COLUMN_TOP10 = 4;
    static constexpr int COLUMN_PRICE = 5;
    static constexpr int COLUMN_HOLDERS = 6;
    static constexpr int COLUMN_COUNT = 7;
    static constexpr int COLUMN_COUNT_BUY = 8;
    static constexpr int COLUMN_COUNT_SELL = 9;
    static constexpr int COLUMN_MARKET_CAP = 10;
    static constexpr int COLUMN_LIQUIDITY = 11;
    static constexpr int COLUMN_PROGRESS = 12;
    static constexpr int COLUMN_SOCIALS = 13;
    static constexpr int COLUMN_TOTAL = 14;
    // The risk marks, a column beyond the specified ones: the table has it
    // only while shown (hidden at start).
    static constexpr int COLUMN_MARKS = COLUMN_TOTAL;
    static constexpr int ADDRESS_PREFIX_LEN = 6;

    // `clock` gives the time of the flashes and must outlive the table. The
    // address cells' copy confirmations go out as status_text_requested.
    explicit RankingTable(const Clock& clock, QWidget* parent = nullptr);

    // Redraws the table from the store's candidates, pool and pinned record.
    // A value that a cell cannot read blanks that cell (an unreadable
    // annotation counts as absent) and the refresh goes on to the end; the
    // message of the first such value is returned. Other failures propagate.
    //
    // While the table is not shown (its window minimised or covered), the
    // rows are still worked out (flashes started, one-shot marks consumed,
    // as a shown table does) but not drawn.
    CellReadError refresh_right_table(TokenStore& store);
    // Shown again, the table draws at once the last rows it worked out.
    CellReadError set_shown(bool shown);

    // The price column fits its contents once per refresh (true, the
    // default) or, as Qt does unaided, again at every changed price cell
    // (false; kept as the benchmarks' baseline).
    void set_price_column_fitted_once(bool once) { price_column_fitted_once_ = once; }

    // Holds the rows still under the pointer once enabled (悬停时暂停刷新);
    // a new pin is shown anyway.
    HoverHold& hover_hold() const { return *hover_hold_; }

    // 显示的列…, for the header's menu; every column shows at start, and
    // it offers the 标记 column too (absent at start).
    ColumnChoice& column_choice() const { return *column_choice_; }

    // Adds one of the window's entries (the board) to every row's menu.
    void add_row_menu_action(QAction* action) { row_menu_more_.append(action); }
    const QList<QAction*>& row_menu_actions() const { return row_menu_more_; }

    // Adds or removes the 标记 column; the next refresh fills it.
    void set_marks_column_shown(bool shown);
    bool marks_column_shown() const { return marks_shown_; }

    // A click on a name opens the page of the token that row shows.
    void handle_right_table_click(int row, int column);

    // The rows as last laid out, row 0 first (the pinned record when pinned).
    const std::vector<TokenRecord>& displayed_top_tokens() const { return displayed_top_tokens_; }

    // Addresses of the rows of the last completed refresh.
    const std::unordered_set<std::string>& seen_on_right_table() const
    {
        return seen_on_right_table_;
    }

Q_SIGNALS:
    // The trader asked to look into a row's token: "查看详情" in its context
    // menu, or a double-click outside the name (which opens the page).
    void token_activated(const monitor::TokenRecord& token);
    // A temporary text for the status line (an address copied).
    void status_text_requested(const QString& text, int duration_ms);

private:
    void show_row_menu(const QPoint& position);
    void activate_row(int row, int column);
    CellReadError draw_rows(const RankingRows& ranking);
    void draw_row(int row, const RankingRow& ranked, CellReadError& first_error,
        ColumnFittedAfterwards& price_fit);
    void show_address(int row, const RankingRow& ranked);
    static void paint_row(const RankingMarks& marks, std::vector<CellLook>& looks);

    const Clock& clock_;
    StatusRequest status_;
    std::vector<TokenRecord> displayed_top_tokens_;
    std::unordered_set<std::string> seen_on_right_table_;
    KeptCells cells_;
    bool price_column_fitted_once_ = true;
    bool marks_shown_ = false;
    // The store of the last refresh, which the marks' counts are read from.
    const TokenStore* marks_store_ = nullptr;
    HoverHold* hover_hold_;
    ColumnChoice* column_choice_;
    QList<QAction*> row_menu_more_;
    TokenRecord drawn_pin_;  // the pinned record as last drawn, or none
    bool shown_ = true;
    std::optional<RankingRows> undrawn_;  // worked out while not shown
};

}  // namespace monitor
