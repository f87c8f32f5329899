#pragma once

#include <array>

#include <QList>
#include <QWidget>

#include "tokens/token_record.h"
#include "tokens/token_stage.h"
#include "views/status_request.h"

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QCloseEvent;
class QResizeEvent;
class QSplitter;
class QTabWidget;
class QTableView;

namespace monitor {

class Clock;
class StageTableModel;
class TokenStore;

// The lifecycle board: new, about to fill and filled tokens side by side,
// each column a table of its own. A column under the pointer holds its rows
// still until the pointer leaves. Narrower than the three tables whole, the
// board shows one column at a time, as tabs.
class StageBoard : public QWidget {
    Q_OBJECT
public:
    StageBoard(const TokenStore& store, const Clock& clock, QWidget* parent = nullptr);

    StageTableModel& model(TokenStage stage) const;
    QTableView& view(TokenStage stage) const;
    QLabel& title(TokenStage stage) const;
    QCheckBox& rule_switch() const { return *rule_switch_; }
    QDoubleSpinBox& threshold_box() const { return *threshold_box_; }
    // The three columns side by side, or one at a time.
    bool shows_tabs() const { return shows_tabs_; }
    // The narrowest board that shows the three tables whole side by side.
    int side_by_side_width() const;

    // Adds one of the window's entries to every row's menu.
    void add_row_menu_action(QAction* action) { row_menu_more_.append(action); }

public Q_SLOTS:
    // Reads the stages again; a paused column only its values. A minimised
    // board reads nothing until it is shown again, then at once.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // The trader set a new threshold for 即将打满 (a share, 0.25 for 25%):
    // the store is to hold it before the board reads the stages again.
    void threshold_requested(double threshold);
    // The trader asked to look into a row's token: "查看详情", a double-click
    // outside the name (which opens the page), Enter.
    void token_activated(const monitor::TokenRecord& token);
    // A temporary text for the status line (an address copied).
    void status_text_requested(const QString& text, int duration_ms);

    // The board is about to close (its place is still its own).
    void closing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Column {
        StageTableModel* model = nullptr;
        QTableView* view = nullptr;
        QLabel* title = nullptr;
    };
    QWidget* make_column(TokenStage stage);
    void set_paused(Column& column, bool on);
    void open_name(const Column& column, const QModelIndex& index);
    void activate(const Column& column, const QModelIndex& index);
    void show_row_menu(const Column& column, const QPoint& position);
    TokenRecord token_at(const Column& column, int view_row) const;
    void arrange(bool tabs);

    const TokenStore& store_;
    const Clock& clock_;
    StatusRequest status_;
    std::array<Column, TOKEN_STAGE_COUNT> columns_;
    std::array<QWidget*, TOKEN_STAGE_COUNT> boxes_ {};
    QSplitter* splitter_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    bool shows_tabs_ = false;
    QList<QAction*> row_menu_more_;
    QCheckBox* rule_switch_ = nullptr;
    QDoubleSpinBox* threshold_box_ = nullptr;
    bool missed_refresh_ = false;
};

}  // namespace monitor
