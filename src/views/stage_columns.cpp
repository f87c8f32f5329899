#include "views/stage_columns.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tokens/clock.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/number_format.h"
#include "views/table_cells.h"
#include "views/token_age.h"
#include "views/token_marks_text.h"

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
        return shown_value_text(value);
    }
}

std::optional<double> score_of(const StageCell& cell)
{
    const auto entry = cell.store.all_tokens_pool().find(cell.address);
    if (entry == cell.store.all_tokens_pool().end())
        return std::nullopt;
    return entry->second.known_score();
}

// A token heard of only through updates may have no name yet: its short
// address tells the rows apart.
QVariant name_display(const StageCell& cell)
{
    const QString name = field_text(cell.record, NAME_KEY);
    return name.isEmpty()
        ? AddressCell::shown_address(QString::fromStdString(cell.address), SHORT_ADDRESS_PREFIX)
        : name;
}

QVariant name_sort(const StageCell& cell)
{
    return field_text(cell.record, NAME_KEY);
}

QVariant symbol_text(const StageCell& cell)
{
    return field_text(cell.record, SYMBOL_KEY);
}

QVariant age_display(const StageCell& cell)
{
    return token_age_text(cell.record, cell.clock.now()).value_or(QString());
}

// Older tokens were created earlier: the age sorts against createTime.
QVariant age_sort(const StageCell& cell)
{
    return -number_or_lowest(cell.record, CREATE_TIME_KEY);
}

QVariant market_cap_display(const StageCell& cell)
{
    return format_number(field_or(cell.record, MARKET_CAP_KEY, ABSENT_NULL));
}

QVariant market_cap_sort(const StageCell& cell)
{
    return number_or_lowest(cell.record, MARKET_CAP_KEY);
}

QVariant liquidity_display(const StageCell& cell)
{
    return format_number(field_or(cell.record, LIQUIDITY_KEY, ABSENT_NULL));
}

QVariant liquidity_sort(const StageCell& cell)
{
    return number_or_lowest(cell.record, LIQUIDITY_KEY);
}

QVariant holders_display(const StageCell& cell)
{
    return holders_text(cell.record);
}

QVariant holders_sort(const StageCell& cell)
{
    return number_or_lowest(cell.record, HOLDERS_KEY);
}

QVariant progress_display(const StageCell& cell)
{
    return percent_text(std::max(number_or_lowest(cell.record, PROGRESS_KEY), 0.0));
}

QVariant progress_sort(const StageCell& cell)
{
    return number_or_lowest(cell.record, PROGRESS_KEY);
}

QVariant score_display(const StageCell& cell)
{
    const std::optional<double> score = score_of(cell);
    return score ? score_text(*score) : QString();
}

QVariant score_sort(const StageCell& cell)
{
    return score_of(cell).value_or(-INFINITY);
}

QVariant marks_display(const StageCell& cell)
{
    return token_marks_text(cell.store, cell.address, cell.record).short_text;
}

using Model = StageTableModel;

constexpr std::array<StageColumn, Model::count> COLUMNS { {
    { Model::name, "名称", 110, false, name_display, name_sort },
    { Model::symbol, "符号", 70, false, symbol_text, symbol_text },
    { Model::age, "年龄", 52, false, age_display, age_sort },
    { Model::market_cap, "市值", 68, false, market_cap_display, market_cap_sort },
    { Model::liquidity, "流动性", 68, false, liquidity_display, liquidity_sort },
    { Model::holders, "持有人", 56, false, holders_display, holders_sort },
    { Model::progress, "进度", 84, true, progress_display, progress_sort },
    { Model::score, "评分", 46, false, score_display, score_sort },
    { Model::marks, "标记", 50, false, marks_display, marks_display },
} };

constexpr bool in_model_order()
{
    for (std::size_t place = 0; place < COLUMNS.size(); ++place) {
        if (COLUMNS[place].index != static_cast<int>(place))
            return false;
    }
    return true;
}
static_assert(in_model_order(), "each column sits at its StageTableModel::Column place");

}  // namespace

const std::array<StageColumn, StageTableModel::count>& stage_columns()
{
    return COLUMNS;
}

}  // namespace monitor
