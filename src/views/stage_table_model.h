#pragma once

#include <array>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "tokens/token_record.h"
#include "tokens/token_stage.h"

namespace monitor {

class Clock;
class TokenStore;

inline constexpr int STAGE_BOARD_ROWS = static_cast<int>(STAGE_ROWS_SHOWN);

// One stage's tokens on the board, newest entry into the stage first, at
// most STAGE_BOARD_ROWS of them. Qt::UserRole gives each cell's value to
// sort by (a number, or the text for name, symbol and marks); the marks'
// cells have a tool tip listing every mark.
class StageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        name,
        symbol,
        age,
        market_cap,
        liquidity,
        holders,
        progress,
        score,
        marks,
        count
    };

    StageTableModel(
        const TokenStore& store, TokenStage stage, const Clock& clock, QObject* parent = nullptr);

    TokenStage stage() const { return stage_; }
    // Only the candidates that pass the store's rule.
    void set_rule_only(bool on);
    // While paused the rows keep their tokens and order; their values still
    // follow the records.
    void set_paused(bool on);
    bool paused() const { return paused_; }
    // Reads the stage again (only the values while paused) and tells the
    // views only what changed: rows that came or went, cells whose text
    // moved. Returns whether anything did.
    bool refresh();

    QString address_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        std::string address;
        TokenRecord record;
        // What each column showed at the last refresh.
        std::array<QVariant, Column::count> shown;
    };
    std::vector<Row> read_rows() const;
    bool take_rows(std::vector<Row> rows);
    void read_shown(Row& row) const;
    bool show_changed_values();
    QVariant display(const Row& row, int column) const;
    QVariant sort_value(const Row& row, int column) const;

    const TokenStore& store_;
    TokenStage stage_;
    const Clock& clock_;
    bool rule_only_ = false;
    bool paused_ = false;
    std::vector<Row> rows_;
};

}  // namespace monitor
