#include "views/ranking_columns.h"

#include <utility>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/colors.h"
#include "views/number_format.h"
#include "views/score_tooltip.h"
#include "views/table_cells.h"

namespace monitor {

namespace {

const nlohmann::json ABSENT = nullptr;
const nlohmann::json ZERO = 0;
const nlohmann::json EMPTY_OBJECT = nlohmann::json::object();

constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// "✅" when `socials` names a website or a twitter account. A true value that
// is not an object cannot be read, as in the score.
QString socials_mark(const FieldValue& record)
{
    const FieldValue socials = field_or(record, SOCIALS_KEY, EMPTY_OBJECT);
    if (!is_truthy(socials))
        return QStringLiteral("❌");
    if (!socials.is_object())
        throw ConversionError("socials is not an object: " + describe(socials));
    const bool linked = is_truthy(field_or(socials, WEBSITE_KEY, ABSENT))
        || is_truthy(field_or(socials, TWITTER_KEY, ABSENT));
    return linked ? QStringLiteral("✅") : QStringLiteral("❌");
}

QString count_text(const FieldValue& record, std::string_view key)
{
    return shown_value_text(field_or(record, key, ZERO));
}

CellLook aligned(QString text, Qt::Alignment alignment)
{
    CellLook look;
    look.text = std::move(text);
    look.alignment = alignment;
    return look;
}

// A value that cannot be read leaves its cell blank.
CellLook read_look(const std::optional<QString>& text)
{
    return aligned(text.value_or(QString()), RIGHT);
}

void highlight(CellLook& look, const QColor& background)
{
    look.background = background;
    look.foreground = COLOR_WHITE;
}

CellLook name_cell(const RankingCell& cell)
{
    return link_look(field_text(cell.token, NAME_KEY));
}

CellLook symbol_cell(const RankingCell& cell)
{
    return aligned(field_text(cell.token, SYMBOL_KEY), LEFT);
}

CellLook score_cell(const RankingCell& cell)
{
    CellLook look = read_look(read_cell_value(cell.first_error,
        [&] { return score_text(ordering_value(field_or(cell.token, SCORE_KEY, ZERO))); }));
    look.tool_tip = score_tooltip(cell.token);
    return look;
}

CellLook top10_cell(const RankingCell& cell)
{
    return read_look(read_cell_value(cell.first_error,
        [&] { return percent_text(coerce_float(field_or(cell.token, TOP10_SHARE_KEY, ZERO))); }));
}

CellLook price_cell(const RankingCell& cell)
{
    CellLook look = read_look(read_cell_value(cell.first_error,
        [&] { return price_text(coerce_float(field_or(cell.token, PRICE_KEY, ZERO))); }));
    if (cell.ranked.marks.price == PriceMark::Up)
        highlight(look, COLOR_GREEN);
    else if (cell.ranked.marks.price == PriceMark::Down)
        highlight(look, COLOR_RED);
    return look;
}

CellLook holders_cell(const RankingCell& cell)
{
    return aligned(count_text(cell.token, HOLDERS_KEY), RIGHT);
}

// The new buys' mark belongs to the trade count.
CellLook count_cell(const RankingCell& cell)
{
    CellLook look = aligned(count_text(cell.token, COUNT_KEY), RIGHT);
    note_annotation_error(cell.first_error, cell.ranked.buy_error);
    if (cell.ranked.marks.buys_shown)
        highlight(look, COLOR_GREEN);
    return look;
}

CellLook count_buy_cell(const RankingCell& cell)
{
    return aligned(count_text(cell.token, COUNT_BUY_KEY), RIGHT);
}

CellLook count_sell_cell(const RankingCell& cell)
{
    return aligned(count_text(cell.token, COUNT_SELL_KEY), RIGHT);
}

CellLook market_cap_cell(const RankingCell& cell)
{
    return aligned(format_number(field_or(cell.token, MARKET_CAP_KEY, ZERO)), RIGHT);
}

CellLook liquidity_cell(const RankingCell& cell)
{
    return aligned(format_number(field_or(cell.token, LIQUIDITY_KEY, ZERO)), RIGHT);
}

CellLook progress_cell(const RankingCell& cell)
{
    return read_look(read_cell_value(cell.first_error,
        [&] { return percent_text(coerce_float(field_or(cell.token, PROGRESS_KEY, ZERO))); }));
}

CellLook socials_cell(const RankingCell& cell)
{
    return aligned(read_cell_value(cell.first_error, [&] { return socials_mark(cell.token); })
                       .value_or(QString()),
        Qt::AlignCenter);
}

using Table = RankingTable;
constexpr auto FIXED = QHeaderView::Fixed;

constexpr std::array<RankingColumn, Table::COLUMN_TOTAL> COLUMNS { {
    { Table::COLUMN_NAME, "名称", QHeaderView::Stretch, 120, name_cell },
    { Table::COLUMN_SYMBOL, "符号", FIXED, 80, symbol_cell },
    { Table::COLUMN_ADDRESS, "合约地址", FIXED, 180, nullptr },
    { Table::COLUMN_SCORE, "潜力分", FIXED, 60, score_cell },
    { Table::COLUMN_TOP10, "Top10持仓", FIXED, 90, top10_cell },
    { Table::COLUMN_PRICE, "价格", QHeaderView::ResizeToContents, 0, price_cell },
    { Table::COLUMN_HOLDERS, "持有人", FIXED, 55, holders_cell },
    { Table::COLUMN_COUNT, "总交易", FIXED, 55, count_cell },
    { Table::COLUMN_COUNT_BUY, "总买入", FIXED, 55, count_buy_cell },
    { Table::COLUMN_COUNT_SELL, "总卖出", FIXED, 55, count_sell_cell },
    { Table::COLUMN_MARKET_CAP, "市值", FIXED, 80, market_cap_cell },
    { Table::COLUMN_LIQUIDITY, "流动性", FIXED, 80, liquidity_cell },
    { Table::COLUMN_PROGRESS, "进度", FIXED, 70, progress_cell },
    { Table::COLUMN_SOCIALS, "社媒", FIXED, 50, socials_cell },
} };

constexpr bool in_table_order()
{
    for (std::size_t place = 0; place < COLUMNS.size(); ++place) {
        if (COLUMNS[place].index != static_cast<int>(place))
            return false;
    }
    return true;
}
static_assert(in_table_order(), "each column sits at its COLUMN_* place");

}  // namespace

const std::array<RankingColumn, RankingTable::COLUMN_TOTAL>& ranking_columns()
{
    return COLUMNS;
}

void note_annotation_error(CellReadError& first_error, const std::optional<std::string>& error)
{
    if (error)
        note_cell_error(first_error, QString::fromStdString(*error));
}

}  // namespace monitor
