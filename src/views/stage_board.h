#pragma once

#include <array>

#include <QWidget>

#include "tokens/token_stage.h"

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
    StageBoard(const TokenStore& store, const Clock& clock, QWidget* parent = nullptr);

    StageTableModel& model(TokenStage stage) const;
    QTableView& view(TokenStage stage) const;
    QLabel& title(TokenStage stage) const;
    QCheckBox& rule_switch() const { return *rule_switch_; }
    QDoubleSpinBox& threshold_box() const { return *threshold_box_; }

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
    // A temporary text for the status line (a name whose address is no
    // contract address opens no page).
    void status_text_requested(const QString& text, int duration_ms);

private:
    struct Column {
        StageTableModel* model = nullptr;
        QTableView* view = nullptr;
        QLabel* title = nullptr;
    };
    QWidget* make_column(TokenStage stage);
    void set_paused(Column& column, bool on);
    void open_name(const Column& column, const QModelIndex& index);

    const TokenStore& store_;
    const Clock& clock_;
    std::array<Column, TOKEN_STAGE_COUNT> columns_;
    QCheckBox* rule_switch_ = nullptr;
    QDoubleSpinBox* threshold_box_ = nullptr;
    bool missed_refresh_ = false;
};

}  // namespace monitor
