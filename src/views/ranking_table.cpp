#include "views/ranking_table.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QBrush>
#include <QFont>
#include <QHeaderView>

#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/number_format.h"
#include "views/score_tooltip.h"
#include "views/table_cells.h"
#include "views/token_links.h"

namespace monitor {

namespace {

const nlohmann::json ABSENT = nullptr;
const nlohmann::json ZERO = 0;
const nlohmann::json EMPTY_OBJECT = nlohmann::json::object();
const nlohmann::json UNCHANGED = "unchanged";

constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// The ranking key. A score that is no number counts as absent (0); NaN, which
// only a programmatic write could leave, also counts as 0 so the sort stays a
// strict weak order.
double sort_score(const nlohmann::json& record, CellReadError& first_error)
{
    const auto score = read_cell_value(
        first_error, [&] { return ordering_value(field_or(record, "score", ZERO)); });
    return score && !std::isnan(*score) ? *score : 0.0;
}

// "✅" when `socials` names a website or a twitter account. A true value that
// is not an object cannot be read, as in the score.
QString socials_mark(const nlohmann::json& record)
{
    const nlohmann::json& socials = field_or(record, "socials", EMPTY_OBJECT);
    if (!is_truthy(socials))
        return QStringLiteral("❌");
    if (!socials.is_object())
        throw ConversionError("socials is not an object: " + describe(socials));
    const bool linked = is_truthy(field_or(socials, "website", ABSENT))
        || is_truthy(field_or(socials, "twitter", ABSENT));
    return linked ? QStringLiteral("✅") : QStringLiteral("❌");
}

QString count_text(const nlohmann::json& record, const char* key)
{
    return QString::fromStdString(text_form(field_or(record, key, ZERO)));
}

void highlight(QTableWidgetItem* item, const QColor& background)
{
    item->setBackground(QBrush(background));
    item->setForeground(QBrush(COLOR_WHITE));
}

QString address_cell_style(const QColor& background)
{
    return QStringLiteral("QWidget { background-color: ") + background.name()
        + QStringLiteral("; }");
}

}  // namespace

QTableWidgetItem* create_aligned_item(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

RankingTable::RankingTable(const Clock& clock, StatusSink& status, QWidget* parent)
    : QTableWidget(0, COLUMN_TOTAL, parent)
    , clock_(clock)
    , status_(status)
{
    setHorizontalHeaderLabels({ QStringLiteral("名称"), QStringLiteral("符号"),
        QStringLiteral("合约地址"), QStringLiteral("潜力分"), QStringLiteral("Top10持仓"),
        QStringLiteral("价格"), QStringLiteral("持有人"), QStringLiteral("总交易"),
        QStringLiteral("总买入"), QStringLiteral("总卖出"), QStringLiteral("市值"),
        QStringLiteral("流动性"), QStringLiteral("进度"), QStringLiteral("社媒") });
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < COLUMN_TOTAL; ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->setSectionResizeMode(COLUMN_NAME, QHeaderView::Stretch);
    header->setSectionResizeMode(COLUMN_PRICE, QHeaderView::ResizeToContents);
    const std::pair<int, int> widths[] = { { COLUMN_NAME, 120 }, { COLUMN_SYMBOL, 80 },
        { COLUMN_ADDRESS, 180 }, { COLUMN_SCORE, 60 }, { COLUMN_TOP10, 90 }, { COLUMN_HOLDERS, 55 },
        { COLUMN_COUNT, 55 }, { COLUMN_COUNT_BUY, 55 }, { COLUMN_COUNT_SELL, 55 },
        { COLUMN_MARKET_CAP, 80 }, { COLUMN_LIQUIDITY, 80 }, { COLUMN_PROGRESS, 70 },
        { COLUMN_SOCIALS, 50 } };
    for (const auto& [column, width] : widths)
        setColumnWidth(column, width);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::cellClicked, this, &RankingTable::handle_right_table_click);
}

CellReadError RankingTable::refresh_right_table(const TokenStore& store)
{
    CellReadError first_error;
    displayed_top_tokens_ = ranked_rows(store, first_error);
    std::unordered_set<std::string> current_display_set;
    setRowCount(static_cast<int>(displayed_top_tokens_.size()));
    const bool pinned = static_cast<bool>(store.search_result_token());
    const TokenStore::RecordPool& pool = store.all_tokens_pool();
    for (int row = 0; row < rowCount(); ++row) {
        const nlohmann::json& token = *displayed_top_tokens_[static_cast<std::size_t>(row)];
        const QString address = field_text(token, "contractAddress");
        std::string key = address.toStdString();
        const auto in_pool = pool.find(key);
        nlohmann::json* pool_record
            = in_pool != pool.end() && in_pool->second ? in_pool->second.get() : nullptr;
        draw_row(row, token, { address, key }, pool_record, pinned && row == 0, first_error);
        current_display_set.insert(std::move(key));
    }
    seen_on_right_table_ = std::move(current_display_set);
    return first_error;
}

// The candidates in map order, stably sorted by score (ties keep that order),
// cut to the shown count, then the pinned record on top in place of its
// address's own row.
std::vector<TokenRecord> RankingTable::ranked_rows(
    const TokenStore& store, CellReadError& first_error) const
{
    std::vector<std::pair<double, TokenRecord>> scored;
    scored.reserve(store.right_table_candidates().size());
    for (const auto& [address, record] : store.right_table_candidates()) {
        if (record)
            scored.emplace_back(sort_score(*record, first_error), record);
    }
    std::stable_sort(scored.begin(), scored.end(),
        [](const auto& left, const auto& right) { return left.first > right.first; });
    scored.resize(std::min(scored.size(), MAX_RANK_TOKENS_DISPLAY));

    std::vector<TokenRecord> rows;
    rows.reserve(scored.size() + 1);
    const TokenRecord& pinned = store.search_result_token();
    if (pinned)
        rows.push_back(pinned);
    const nlohmann::json& pinned_address
        = pinned ? field_or(*pinned, "contractAddress", ABSENT) : ABSENT;
    for (auto& [score, record] : scored) {
        if (!pinned || field_or(*record, "contractAddress", ABSENT) != pinned_address)
            rows.push_back(std::move(record));
    }
    return rows;
}

void RankingTable::draw_row(int row, const nlohmann::json& token, const RowAddress& address,
    nlohmann::json* pool_record, bool is_search_result, CellReadError& first_error)
{
    RowHighlights highlights;
    highlights.is_flashing = start_or_read_flash(address.key, pool_record, first_error);
    highlights.is_search_result = is_search_result;

    setItem(row, COLUMN_NAME, link_item(field_text(token, "name")));
    setItem(row, COLUMN_SYMBOL, create_aligned_item(field_text(token, "symbol")));
    show_address_cell(*this, row, COLUMN_ADDRESS, address.text, ADDRESS_PREFIX_LEN, status_);
    draw_read_cell(row, COLUMN_SCORE, read_cell_value(first_error, [&] {
        return score_text(ordering_value(field_or(token, "score", ZERO)));
    }));
    item(row, COLUMN_SCORE)->setToolTip(score_tooltip(token));
    draw_read_cell(row, COLUMN_TOP10, read_cell_value(first_error, [&] {
        return percent_text(coerce_float(field_or(token, "holdersTop10Percent", ZERO)));
    }));
    highlights.price_changed = draw_price(row, token, pool_record, first_error);
    setItem(row, COLUMN_HOLDERS, create_aligned_item(count_text(token, "holders"), RIGHT));
    highlights.buys_shown = draw_trade_count(row, token, pool_record, first_error);
    setItem(row, COLUMN_COUNT_BUY, create_aligned_item(count_text(token, "countBuy"), RIGHT));
    setItem(row, COLUMN_COUNT_SELL, create_aligned_item(count_text(token, "countSell"), RIGHT));
    setItem(row, COLUMN_MARKET_CAP,
        create_aligned_item(format_number(field_or(token, "marketCap", ZERO)), RIGHT));
    setItem(row, COLUMN_LIQUIDITY,
        create_aligned_item(format_number(field_or(token, "liquidity", ZERO)), RIGHT));
    draw_read_cell(row, COLUMN_PROGRESS, read_cell_value(first_error, [&] {
        return percent_text(coerce_float(field_or(token, "progress", ZERO)));
    }));
    const auto mark = read_cell_value(first_error, [&] { return socials_mark(token); });
    setItem(row, COLUMN_SOCIALS, create_aligned_item(mark.value_or(QString()), Qt::AlignCenter));

    paint_row(row, highlights);
    if (highlights.price_changed && pool_record)
        (*pool_record)["price_change_state"] = UNCHANGED;
}

// A row whose address was not drawn by the last completed refresh starts its
// flash in the pool record, where it outlives the refresh; a row flashes
// while its deadline lies ahead. No pool record: no deadline, no flash.
bool RankingTable::start_or_read_flash(
    const std::string& address, nlohmann::json* pool_record, CellReadError& first_error)
{
    if (!pool_record)
        return false;
    if (!seen_on_right_table_.contains(address))
        (*pool_record)["flash_until"] = clock_.now() + FLASH_SECONDS;
    const auto until = read_cell_value(
        first_error, [&] { return ordering_value(field_or(*pool_record, "flash_until", ZERO)); });
    return until && clock_.now() < *until;
}

void RankingTable::draw_read_cell(int row, int column, const std::optional<QString>& text)
{
    setItem(row, column, create_aligned_item(text.value_or(QString()), RIGHT));
}

// Returns whether the pool record holds a price move not yet drawn; "up" and
// "down" colour the cell, any other state but "unchanged" only counts as one.
bool RankingTable::draw_price(
    int row, const nlohmann::json& token, nlohmann::json* pool_record, CellReadError& first_error)
{
    const auto price = read_cell_value(
        first_error, [&] { return price_text(coerce_float(field_or(token, "price", ZERO))); });
    auto* item = create_aligned_item(price.value_or(QString()), RIGHT);
    const nlohmann::json& state
        = pool_record ? field_or(*pool_record, "price_change_state", UNCHANGED) : UNCHANGED;
    if (state == "up")
        highlight(item, COLOR_GREEN);
    else if (state == "down")
        highlight(item, COLOR_RED);
    setItem(row, COLUMN_PRICE, item);
    return state != UNCHANGED;
}

// Returns whether new buys were shown; showing them consumes them.
bool RankingTable::draw_trade_count(
    int row, const nlohmann::json& token, nlohmann::json* pool_record, CellReadError& first_error)
{
    auto* item = create_aligned_item(count_text(token, "count"), RIGHT);
    std::optional<double> buy_delta;
    if (pool_record) {
        buy_delta = read_cell_value(first_error,
            [&] { return ordering_value(field_or(*pool_record, "buy_change", ZERO)); });
    }
    const bool buys_shown = buy_delta && *buy_delta > 0;
    if (buys_shown) {
        highlight(item, COLOR_GREEN);
        (*pool_record)["buy_change"] = 0;
    }
    setItem(row, COLUMN_COUNT, item);
    return buys_shown;
}

// The pinned row takes the search colour everywhere; a flashing row takes the
// flash colour except where a price move or new buys are shown. The address
// cell is a widget, coloured through its style sheet, which every pass resets
// first because the cell outlives the row's token.
void RankingTable::paint_row(int row, const RowHighlights& highlights)
{
    for (int column = 0; column < COLUMN_TOTAL; ++column) {
        if (column == COLUMN_ADDRESS) {
            QWidget* cell = cellWidget(row, column);
            cell->setStyleSheet(QString());
            if (highlights.is_search_result)
                cell->setStyleSheet(address_cell_style(COLOR_SEARCH_HIGHLIGHT));
            else if (highlights.is_flashing)
                cell->setStyleSheet(address_cell_style(COLOR_FLASH_GREEN));
            continue;
        }
        QTableWidgetItem* cell = item(row, column);
        if (highlights.is_search_result) {
            cell->setBackground(QBrush(COLOR_SEARCH_HIGHLIGHT));
        } else if (highlights.is_flashing) {
            const bool keeps_highlight = (column == COLUMN_PRICE && highlights.price_changed)
                || (column == COLUMN_COUNT && highlights.buys_shown);
            if (!keeps_highlight)
                cell->setBackground(QBrush(COLOR_FLASH_GREEN));
        }
    }
}

void RankingTable::handle_right_table_click(int row, int column)
{
    if (column != COLUMN_NAME || row < 0)
        return;
    if (static_cast<std::size_t>(row) < displayed_top_tokens_.size())
        open_binance_link(displayed_top_tokens_[static_cast<std::size_t>(row)]);
}

}  // namespace monitor
