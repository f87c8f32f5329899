#pragma once

#include <QList>
#include <QWidget>

#include "tokens/token_record.h"

class QAction;
class QSortFilterProxyModel;
class QTableView;

namespace monitor {

class Clock;
class TokenStore;
class WatchlistModel;

// 自选: the watched tokens with their figures now and the change of their
// market cap since each was added; sortable, with the rows' usual menu. It
// reads the store and asks for what it wants done.
class WatchlistWindow : public QWidget {
    Q_OBJECT
public:
    WatchlistWindow(const TokenStore& store, const Clock& clock, QWidget* parent = nullptr);

    WatchlistModel& model() const { return *model_; }
    QTableView& view() const { return *view_; }
    void add_row_menu_action(QAction* action) { row_menu_more_.append(action); }
    // The row's token as the view shows it (sorted); one made from its
    // address for a token that left the pool.
    TokenRecord token_at(int view_row) const;

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void token_activated(const TokenRecord& token);
    void status_text_requested(const QString& text, int duration_ms);

private:
    void show_row_menu(const QPoint& position);

    const TokenStore& store_;
    WatchlistModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* view_ = nullptr;
    QList<QAction*> row_menu_more_;
};

}  // namespace monitor
