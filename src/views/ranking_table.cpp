#include "views/ranking_table.h"

#include <utility>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QWidget>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/colors.h"
#include "views/hover_hold.h"
#include "views/number_format.h"
#include "views/readable_text.h"
#include "views/row_keys.h"
#include "views/score_tooltip.h"
#include "views/table_cells.h"
#include "views/token_links.h"
#include "views/token_row_menu.h"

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
    return QString::fromStdString(text_form(field_or(record, key, ZERO)));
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

void note_annotation_error(CellReadError& first_error, const std::optional<std::string>& error)
{
    if (error)
        note_cell_error(first_error, QString::fromStdString(*error));
}

// The cell's text keeps the palette's colour wherever that reads on the
// background; under the dark palette the light backgrounds take dark text.
QString address_cell_style(const RankingMarks& marks)
{
    const auto style = [](const QColor& background) {
        const QPalette palette = QApplication::palette();
        const std::optional<QColor> text = readable_text_on(QColor(background.rgb()),
            palette.color(QPalette::WindowText), palette.color(QPalette::Window));
        const QString color
            = text ? QStringLiteral(" color: ") + text->name() + QLatin1Char(';') : QString();
        return QStringLiteral("QWidget { background-color: ") + background.name() + QLatin1Char(';')
            + color + QStringLiteral(" }");
    };
    if (marks.is_search_result)
        return style(COLOR_SEARCH_HIGHLIGHT);
    if (marks.is_flashing)
        return style(COLOR_FLASH_GREEN);
    return QString();
}

}  // namespace

// Qt fits a ResizeToContents column again, over every visible row, each time
// one of its cells changes and a cell's place is then asked for, which drawing
// the next cell does. Held before the first change of a refresh, the column
// keeps its width while cells change; handing the mode back at the end makes
// Qt fit it once, by its own measure. A refresh that changes none of its cells
// leaves it alone.
class ColumnFittedAfterwards {
public:
    ColumnFittedAfterwards(QHeaderView& header, int column, bool wanted)
        : header_(header)
        , column_(column)
        , wanted_(wanted && header.sectionResizeMode(column) == QHeaderView::ResizeToContents)
    {
    }
    ~ColumnFittedAfterwards()
    {
        if (held_)
            header_.setSectionResizeMode(column_, QHeaderView::ResizeToContents);
    }
    ColumnFittedAfterwards(const ColumnFittedAfterwards&) = delete;
    ColumnFittedAfterwards& operator=(const ColumnFittedAfterwards&) = delete;

    // Called before a cell of the column changes.
    void hold()
    {
        if (wanted_ && !held_) {
            header_.setSectionResizeMode(column_, QHeaderView::Fixed);
            held_ = true;
        }
    }

private:
    QHeaderView& header_;
    int column_;
    bool wanted_;
    bool held_ = false;
};

RankingTable::RankingTable(const Clock& clock, QWidget* parent)
    : QTableWidget(0, COLUMN_TOTAL, parent)
    , clock_(clock)
    , status_([this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); })
    , cells_(*this)
    , hover_hold_(new HoverHold(*this))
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
    setItemDelegate(new ReadableTextDelegate(this));
    connect(this, &QTableWidget::cellClicked, this, &RankingTable::handle_right_table_click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &RankingTable::show_row_menu);
    auto* keys = new RowKeys(
        *this,
        [this](int row) {
            return row < static_cast<int>(displayed_top_tokens_.size())
                ? displayed_top_tokens_[static_cast<std::size_t>(row)]
                : nullptr;
        },
        status_);
    connect(keys, &RowKeys::open_requested, this, &RankingTable::token_activated);
    connect(this, &QTableWidget::cellDoubleClicked, this, &RankingTable::activate_row);
}

CellReadError RankingTable::refresh_right_table(TokenStore& store)
{
    const bool held = hover_hold_->take_held() && store.search_result_token() == drawn_pin_;
    RankingRows ranking = held
        ? held_ranking_rows(store, displayed_top_tokens_, drawn_pin_ != nullptr, clock_.now())
        : compute_ranking_rows(store, seen_on_right_table_, clock_.now());
    drawn_pin_ = store.search_result_token();
    ColumnFittedAfterwards price_fit(*horizontalHeader(), COLUMN_PRICE, price_column_fitted_once_);
    CellReadError first_error;
    note_annotation_error(first_error, ranking.sort_error);
    displayed_top_tokens_.clear();
    for (const RankingRow& ranked : ranking.rows)
        displayed_top_tokens_.push_back(ranked.record);
    cells_.set_row_count(static_cast<int>(ranking.rows.size()));
    for (int row = 0; row < rowCount(); ++row)
        draw_row(row, ranking.rows[static_cast<std::size_t>(row)], first_error, price_fit);
    seen_on_right_table_ = std::move(ranking.display_set);
    return first_error;
}

// Works out every cell's look from the drawn record and the row's marks, in
// column order (which decides the first unreadable value reported), then
// shows what differs.
void RankingTable::draw_row(int row, const RankingRow& ranked, CellReadError& first_error,
    ColumnFittedAfterwards& price_fit)
{
    const FieldValue token = *ranked.record;
    const RankingMarks& marks = ranked.marks;
    note_annotation_error(first_error, ranked.flash_error);

    std::vector<CellLook> looks(COLUMN_TOTAL);
    looks[COLUMN_NAME] = link_look(field_text(token, NAME_KEY));
    looks[COLUMN_SYMBOL] = aligned(field_text(token, SYMBOL_KEY), LEFT);
    looks[COLUMN_SCORE] = read_look(read_cell_value(
        first_error, [&] { return score_text(ordering_value(field_or(token, SCORE_KEY, ZERO))); }));
    looks[COLUMN_SCORE].tool_tip = score_tooltip(token);
    looks[COLUMN_TOP10] = read_look(read_cell_value(first_error,
        [&] { return percent_text(coerce_float(field_or(token, TOP10_SHARE_KEY, ZERO))); }));
    looks[COLUMN_PRICE] = read_look(read_cell_value(
        first_error, [&] { return price_text(coerce_float(field_or(token, PRICE_KEY, ZERO))); }));
    if (marks.price == PriceMark::Up)
        highlight(looks[COLUMN_PRICE], COLOR_GREEN);
    else if (marks.price == PriceMark::Down)
        highlight(looks[COLUMN_PRICE], COLOR_RED);
    looks[COLUMN_HOLDERS] = aligned(count_text(token, HOLDERS_KEY), RIGHT);
    looks[COLUMN_COUNT] = aligned(count_text(token, COUNT_KEY), RIGHT);
    note_annotation_error(first_error, ranked.buy_error);
    if (marks.buys_shown)
        highlight(looks[COLUMN_COUNT], COLOR_GREEN);
    looks[COLUMN_COUNT_BUY] = aligned(count_text(token, COUNT_BUY_KEY), RIGHT);
    looks[COLUMN_COUNT_SELL] = aligned(count_text(token, COUNT_SELL_KEY), RIGHT);
    looks[COLUMN_MARKET_CAP] = aligned(format_number(field_or(token, MARKET_CAP_KEY, ZERO)), RIGHT);
    looks[COLUMN_LIQUIDITY] = aligned(format_number(field_or(token, LIQUIDITY_KEY, ZERO)), RIGHT);
    looks[COLUMN_PROGRESS] = read_look(read_cell_value(first_error,
        [&] { return percent_text(coerce_float(field_or(token, PROGRESS_KEY, ZERO))); }));
    looks[COLUMN_SOCIALS] = aligned(
        read_cell_value(first_error, [&] { return socials_mark(token); }).value_or(QString()),
        Qt::AlignCenter);

    paint_row(marks, looks);
    show_address(row, ranked);
    if (cells_.would_change(row, COLUMN_PRICE, looks[COLUMN_PRICE]))
        price_fit.hold();
    for (int column = 0; column < COLUMN_TOTAL; ++column) {
        if (column != COLUMN_ADDRESS)
            cells_.show(row, column, looks[static_cast<std::size_t>(column)]);
    }
}

// The address cell is a widget, coloured through its style sheet; it follows
// the row's token, and only a changed style is set (setting one re-polishes
// the cell).
void RankingTable::show_address(int row, const RankingRow& ranked)
{
    show_address_cell(*this, row, COLUMN_ADDRESS, QString::fromStdString(ranked.address),
        ADDRESS_PREFIX_LEN, status_);
    QWidget* cell = cellWidget(row, COLUMN_ADDRESS);
    const QString style = address_cell_style(ranked.marks);
    if (cell->styleSheet() != style)
        cell->setStyleSheet(style);
}

// The pinned row takes the search colour everywhere; a flashing row takes the
// flash colour except where a price move or new buys are shown.
void RankingTable::paint_row(const RankingMarks& marks, std::vector<CellLook>& looks)
{
    for (int column = 0; column < COLUMN_TOTAL; ++column) {
        CellLook& look = looks[static_cast<std::size_t>(column)];
        if (marks.is_search_result) {
            look.background = COLOR_SEARCH_HIGHLIGHT;
        } else if (marks.is_flashing) {
            const bool keeps_highlight = (column == COLUMN_PRICE && marks.price_changed())
                || (column == COLUMN_COUNT && marks.buys_shown);
            if (!keeps_highlight)
                look.background = COLOR_FLASH_GREEN;
        }
    }
}

void RankingTable::show_row_menu(const QPoint& position)
{
    const int row = rowAt(position.y());
    if (row < 0 || static_cast<std::size_t>(row) >= displayed_top_tokens_.size())
        return;
    const TokenRecord token = displayed_top_tokens_[static_cast<std::size_t>(row)];
    make_token_row_menu(
        token, status_, [this, token] { Q_EMIT token_activated(token); }, this, row_menu_more_)
        ->popup(viewport()->mapToGlobal(position));
}

// The name cell keeps its single click: the page.
void RankingTable::activate_row(int row, int column)
{
    if (column == COLUMN_NAME || row < 0)
        return;
    if (static_cast<std::size_t>(row) < displayed_top_tokens_.size())
        Q_EMIT token_activated(displayed_top_tokens_[static_cast<std::size_t>(row)]);
}

void RankingTable::handle_right_table_click(int row, int column)
{
    if (column != COLUMN_NAME || row < 0)
        return;
    if (static_cast<std::size_t>(row) < displayed_top_tokens_.size())
        open_binance_link(displayed_top_tokens_[static_cast<std::size_t>(row)], status_);
}

}  // namespace monitor
