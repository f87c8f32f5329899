#pragma once

#include <array>

#include <QWidget>

#include "tokens/token_stage.h"
#include "views/status_sink.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QTableView;

namespace monitor {

class Clock;
class StageTableModel;
class TokenStore;

// The lifecycle board: new, about to fill and filled tokens side by side,
// each column a table of its own. A column under the pointer holds its rows
// still until the pointer leaves.
class StageBoard : public QWidget {
    Q_OBJECT
public:
    StageBoard(
        TokenStore& store, const Clock& clock, StatusSink& status, QWidget* parent = nullptr);

    StageTableModel& model(TokenStage stage) const;
    QTableView& view(TokenStage stage) const;
    QLabel& title(TokenStage stage) const;
    QCheckBox& rule_switch() const { return *rule_switch_; }
    QDoubleSpinBox& threshold_box() const { return *threshold_box_; }

public Q_SLOTS:
    // Reads the stages again; a paused column only its values.
    void refresh();

Q_SIGNALS:
    // The trader set a new threshold for 即将打满; the store holds it.
    void threshold_changed();

private:
    struct Column {
        StageTableModel* model = nullptr;
        QTableView* view = nullptr;
        QLabel* title = nullptr;
    };
    QWidget* make_column(TokenStage stage);
    void set_paused(Column& column, bool on);
    void open_name(const Column& column, const QModelIndex& index);

    TokenStore& store_;
    const Clock& clock_;
    StatusSink& status_;
    std::array<Column, TOKEN_STAGE_COUNT> columns_;
    QCheckBox* rule_switch_ = nullptr;
    QDoubleSpinBox* threshold_box_ = nullptr;
};

}  // namespace monitor
