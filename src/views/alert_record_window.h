#pragma once

#include <QList>
#include <QWidget>

#include "tokens/token_record.h"

class QAction;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace monitor {

class AlertRecordModel;
class TokenStore;

// 提醒记录: every token the alerts named or counted, newest first, with its
// figures at the alert and what became of it; sortable, with the rows' usual
// menu and 导出 CSV…. It reads the store and asks for what it wants done.
class AlertRecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit AlertRecordWindow(const TokenStore& store, QWidget* parent = nullptr);

    AlertRecordModel& model() const { return *model_; }
    QTableView& view() const { return *view_; }
    QPushButton& export_button() const { return *export_button_; }
    // The window's own entries after the menu's usual ones (the board, the watchlist).
    void add_row_menu_action(QAction* action) { row_menu_more_.append(action); }

    // Writes the record as CSV to `path`; false, with a status text, when
    // the file cannot be written.
    bool export_csv(const QString& path);

    // The token of a row as the view shows it (sorted): the pool's record,
    // or one made from the entry for a token that has left the pool.
    TokenRecord token_at(int view_row) const;

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void token_activated(const TokenRecord& token);
    // A copy's confirmation, an export's result.
    void status_text_requested(const QString& text, int duration_ms);

private:
    void show_row_menu(const QPoint& position);
    void ask_where_to_export();

    const TokenStore& store_;
    AlertRecordModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QList<QAction*> row_menu_more_;
};

}  // namespace monitor
