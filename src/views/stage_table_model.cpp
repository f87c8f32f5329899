#include "views/stage_table_model.h"

#include "tokens/token_store.h"
#include "views/stage_columns.h"

namespace monitor {

StageTableModel::StageTableModel(
    const TokenStore& store, TokenStage stage, const Clock& clock, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , stage_(stage)
    , clock_(clock)
{
    rows_ = read_rows();
}

void StageTableModel::set_rule_only(bool on)
{
    rule_only_ = on;
}

void StageTableModel::set_paused(bool on)
{
    paused_ = on;
}

void StageTableModel::refresh()
{
    if (paused_) {
        if (!rows_.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Column::count - 1));
        return;
    }
    beginResetModel();
    rows_ = read_rows();
    endResetModel();
}

std::vector<StageTableModel::Row> StageTableModel::read_rows() const
{
    std::vector<Row> rows;
    const auto& candidates = store_.right_table_candidates();
    store_.visit_stage_newest_first(
        stage_, [&](const std::string& address, const TokenRecord& record, double) {
            if (rule_only_ && !(candidates.contains(address) && candidates.passes(address)))
                return true;
            rows.push_back(Row { address, record });
            return rows.size() < STAGE_BOARD_ROWS;
        });
    return rows;
}

QString StageTableModel::address_at(int row) const
{
    return QString::fromStdString(rows_.at(static_cast<std::size_t>(row)).address);
}

int StageTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StageTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::count;
}

QVariant StageTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Column::count)
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return display(row, index.column());
    if (role == Qt::UserRole)
        return sort_value(row, index.column());
    return {};
}

QVariant StageTableModel::display(const Row& row, int column) const
{
    const FieldValue record(*row.record);
    return stage_columns()[static_cast<std::size_t>(column)].display(
        StageCell { record, row.address, store_, clock_ });
}

QVariant StageTableModel::sort_value(const Row& row, int column) const
{
    const FieldValue record(*row.record);
    return stage_columns()[static_cast<std::size_t>(column)].sort_value(
        StageCell { record, row.address, store_, clock_ });
}

QVariant StageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= Column::count)
        return {};
    return QString::fromUtf8(stage_columns()[static_cast<std::size_t>(section)].title);
}

}  // namespace monitor
