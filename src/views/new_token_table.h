#pragma once

#include <vector>

#include <QTableWidget>

#include "tokens/token_store.h"
#include "views/cell_read_error.h"
#include "views/kept_cells.h"
#include "views/status_request.h"

namespace monitor {

class AddressCell;
class ColumnChoice;
class HoverHold;

// The left table: the newest tokens, newest first, with name links, symbol,
// address cell, creation time at UTC+8 and the exclusive mark.
class NewTokenTable : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int COLUMN_NAME = 0;
    static constexpr int COLUMN_SYMBOL = 1;
    static constexpr int COLUMN_ADDRESS = 2;
    static constexpr int COLUMN_CREATED = 3;
    static constexpr int COLUMN_EXCLUSIVE = 4;
    static constexpr int ADDRESS_PREFIX_LEN = 11;

    // The address cells' copy confirmations go out as status_text_requested.
    explicit NewTokenTable(QWidget* parent = nullptr);

    // Redraws every row from the list. A value that cannot be read blanks its
    // cell and the refresh goes on; the first such message is returned.
    // While the table is not shown (its window minimised or covered), the
    // rows are taken but not drawn.
    CellReadError refresh_left_table(const TokenStore::RecordList& new_tokens_list);
    // Shown again, the table draws its rows at once.
    CellReadError set_shown(bool shown);

    // Holds the rows still under the pointer once enabled (悬停时暂停刷新):
    // the same tokens in the same order, their values as they change.
    HoverHold& hover_hold() const { return *hover_hold_; }

    // 显示的列…, for the header's menu; every column shows at start.
    ColumnChoice& column_choice() const { return *column_choice_; }

    // Adds one of the window's entries (the board) to every row's menu.
    void add_row_menu_action(QAction* action) { row_menu_more_.append(action); }
    const QList<QAction*>& row_menu_actions() const { return row_menu_more_; }

    // A click on a name opens the page of the token that row shows.
    void handle_left_table_click(int row, int column);

    // The records of the rows as last drawn, row 0 first.
    const std::vector<TokenRecord>& displayed_new_tokens() const { return displayed_new_tokens_; }

Q_SIGNALS:
    // "查看详情" in a row's context menu.
    void token_activated(const monitor::TokenRecord& token);
    // A temporary text for the status line (an address copied).
    void status_text_requested(const QString& text, int duration_ms);

private:
    void show_row_menu(const QPoint& position);
    CellReadError draw_rows();
    void draw_row(int row, const FieldValue& record, CellReadError& first_error);

    StatusRequest status_;
    std::vector<TokenRecord> displayed_new_tokens_;
    bool shown_ = true;
    bool undrawn_ = false;
    KeptCells cells_;
    HoverHold* hover_hold_;
    ColumnChoice* column_choice_;
    QList<QAction*> row_menu_more_;
};

}  // namespace monitor
