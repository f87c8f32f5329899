#include "views/stage_table_model.h"

#include <algorithm>

#include "tokens/token_store.h"
#include "views/stage_columns.h"
#include "views/token_marks_text.h"

namespace monitor {

StageTableModel::StageTableModel(
    const TokenStore& store, TokenStage stage, const Clock& clock, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , stage_(stage)
    , clock_(clock)
{
    rows_ = read_rows();
    for (Row& row : rows_)
        read_shown(row);
}

void StageTableModel::read_shown(Row& row) const
{
    for (int column = 0; column < Column::count; ++column)
        row.shown[static_cast<std::size_t>(column)] = display(row, column);
}

void StageTableModel::set_rule_only(bool on)
{
    rule_only_ = on;
}

void StageTableModel::set_paused(bool on)
{
    paused_ = on;
}

bool StageTableModel::refresh()
{
    const bool moved = !paused_ && take_rows(read_rows());
    const bool changed = show_changed_values();
    return moved || changed;
}

// The newest entries come on top: the rows kept are most often the old ones
// moved down by the newcomers, the oldest dropping off the bottom. Any other
// change resets the rows.
bool StageTableModel::take_rows(std::vector<Row> rows)
{
    const auto same_from = [&](std::size_t added) {
        for (std::size_t row = added; row < rows.size(); ++row) {
            if (row - added >= rows_.size() || rows[row].address != rows_[row - added].address)
                return false;
        }
        return true;
    };
    std::size_t added = 0;
    while (added < rows.size() && !same_from(added))
        ++added;
    if (added == rows.size() && !rows_.empty() && !rows.empty()) {
        for (Row& row : rows)
            read_shown(row);
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return true;
    }
    const std::size_t kept = rows.size() - added;
    const bool moved = added > 0 || kept < rows_.size();
    if (kept < rows_.size()) {
        beginRemoveRows({}, static_cast<int>(kept), static_cast<int>(rows_.size()) - 1);
        rows_.resize(kept);
        endRemoveRows();
    }
    for (std::size_t row = 0; row < kept; ++row)
        rows[added + row].shown = std::move(rows_[row].shown);
    for (std::size_t row = 0; row < added; ++row)
        read_shown(rows[row]);
    if (added > 0) {
        beginInsertRows({}, 0, static_cast<int>(added) - 1);
        rows_ = std::move(rows);
        endInsertRows();
    } else {
        rows_ = std::move(rows);
    }
    return moved;
}

// Each row's cells read again; a row whose texts moved is told, from its
// first changed column to its last.
bool StageTableModel::show_changed_values()
{
    bool changed = false;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        int first = Column::count;
        int last = -1;
        for (int column = 0; column < Column::count; ++column) {
            QVariant value = display(rows_[row], column);
            QVariant& shown = rows_[row].shown[static_cast<std::size_t>(column)];
            if (value == shown)
                continue;
            shown = std::move(value);
            first = std::min(first, column);
            last = column;
        }
        if (last >= 0) {
            Q_EMIT dataChanged(
                index(static_cast<int>(row), first), index(static_cast<int>(row), last));
            changed = true;
        }
    }
    return changed;
}

std::vector<StageTableModel::Row> StageTableModel::read_rows() const
{
    std::vector<Row> rows;
    const auto& candidates = store_.right_table_candidates();
    store_.visit_stage_newest_first(
        stage_, [&](const std::string& address, const TokenRecord& record, double) {
            if (rule_only_ && !(candidates.contains(address) && candidates.passes(address)))
                return true;
            rows.push_back(Row { address, record, {} });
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
    if (role == Qt::ToolTipRole && index.column() == Column::marks)
        return token_marks_text(store_, row.address, FieldValue(*row.record)).tool_tip;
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
