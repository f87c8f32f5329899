#include "views/stage_table_model.h"

#include "views/address_cell.h"

#include <cmath>

#include "tokens/clock.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/number_format.h"
#include "views/table_cells.h"
#include "views/token_age.h"

namespace monitor {

namespace {

// As the ranking's address cell shortens an address.
constexpr int SHORT_ADDRESS_PREFIX = 6;

const FieldValue ABSENT_NULL;

// A number to sort by; what cannot be read sorts below every number.
double number_or_lowest(const FieldValue& record, std::string_view key)
{
    try {
        const double value = coerce_float(field_or(record, key, ABSENT_NULL));
        return std::isnan(value) ? -INFINITY : value;
    } catch (const ConversionError&) {
        return -INFINITY;
    }
}

QString holders_text(const FieldValue& record)
{
    const FieldValue value = field_or(record, HOLDERS_KEY, ABSENT_NULL);
    if (value.is_null())
        return {};
    try {
        return QString::number(coerce_int(value));
    } catch (const ConversionError&) {
        return QString::fromStdString(text_form(value));
    }
}

}  // namespace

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
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return display(row, index.column());
    if (role == Qt::UserRole)
        return sort_value(row, index.column());
    return {};
}

std::optional<double> StageTableModel::score_of(const Row& row) const
{
    const auto entry = store_.all_tokens_pool().find(row.address);
    if (entry == store_.all_tokens_pool().end())
        return std::nullopt;
    return entry->second.known_score();
}

QVariant StageTableModel::display(const Row& row, int column) const
{
    const FieldValue record(*row.record);
    switch (column) {
    case Column::name: {
        // A token heard of only through updates may have no name yet: its
        // short address tells the rows apart.
        const QString name = field_text(record, NAME_KEY);
        return name.isEmpty()
            ? AddressCell::shown_address(QString::fromStdString(row.address), SHORT_ADDRESS_PREFIX)
            : name;
    }
    case Column::symbol:
        return field_text(record, SYMBOL_KEY);
    case Column::age:
        return token_age_text(record, clock_.now()).value_or(QString());
    case Column::market_cap:
        return format_number(field_or(record, MARKET_CAP_KEY, ABSENT_NULL));
    case Column::liquidity:
        return format_number(field_or(record, LIQUIDITY_KEY, ABSENT_NULL));
    case Column::holders:
        return holders_text(record);
    case Column::progress:
        return percent_text(std::max(number_or_lowest(record, PROGRESS_KEY), 0.0));
    case Column::score: {
        const std::optional<double> score = score_of(row);
        return score ? score_text(*score) : QString();
    }
    }
    return {};
}

QVariant StageTableModel::sort_value(const Row& row, int column) const
{
    const FieldValue record(*row.record);
    switch (column) {
    case Column::name:
        return field_text(record, NAME_KEY);
    case Column::symbol:
        return field_text(record, SYMBOL_KEY);
    case Column::age:
        // Older tokens were created earlier: the age sorts against createTime.
        return -number_or_lowest(record, CREATE_TIME_KEY);
    case Column::market_cap:
        return number_or_lowest(record, MARKET_CAP_KEY);
    case Column::liquidity:
        return number_or_lowest(record, LIQUIDITY_KEY);
    case Column::holders:
        return number_or_lowest(record, HOLDERS_KEY);
    case Column::progress:
        return number_or_lowest(record, PROGRESS_KEY);
    case Column::score:
        return score_of(row).value_or(-INFINITY);
    }
    return {};
}

QVariant StageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[Column::count]
        = { "名称", "符号", "年龄", "市值", "流动性", "持有人", "进度", "评分" };
    if (section < 0 || section >= Column::count)
        return {};
    return QString::fromUtf8(titles[section]);
}

}  // namespace monitor
