#include "views/ranking_table.h"

#include <utility>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include "views/colors.h"
#include "views/column_choice.h"
#include "views/hover_hold.h"
#include "views/ranking_columns.h"
#include "views/readable_text.h"
#include "views/row_keys.h"
#include "views/table_cells.h"
#include "views/token_links.h"
#include "views/token_marks_text.h"
#include "views/token_row_menu.h"

namespace monitor {

namespace {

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
    , column_choice_(new ColumnChoice(*this))
{
    QStringList titles;
    for (const RankingColumn& column : ranking_columns())
        titles.append(QString::fromUtf8(column.title));
    setHorizontalHeaderLabels(titles);
    QHeaderView* header = horizontalHeader();
    for (const RankingColumn& column : ranking_columns())
        header->setSectionResizeMode(column.index, column.resize);
    for (const RankingColumn& column : ranking_columns()) {
        if (column.width > 0)
            setColumnWidth(column.index, column.width);
    }
    column_choice_->offer_added_column(
        QStringLiteral("标记"), [this] { return marks_shown_; },
        [this](bool shown) { set_marks_column_shown(shown); });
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
    RankingRows ranking = held ? held_ranking_rows(store, displayed_top_tokens_,
                              drawn_pin_ != nullptr, seen_on_right_table_, clock_.now())
                               : compute_ranking_rows(store, seen_on_right_table_, clock_.now());
    drawn_pin_ = store.search_result_token();
    marks_store_ = &store;
    displayed_top_tokens_.clear();
    for (const RankingRow& ranked : ranking.rows)
        displayed_top_tokens_.push_back(ranked.record);
    seen_on_right_table_ = std::move(ranking.display_set);
    if (!shown_) {
        undrawn_ = std::move(ranking);
        return {};
    }
    return draw_rows(ranking);
}

CellReadError RankingTable::set_shown(bool shown)
{
    shown_ = shown;
    if (!shown_ || !undrawn_)
        return {};
    const RankingRows ranking = std::move(*undrawn_);
    undrawn_.reset();
    return draw_rows(ranking);
}

CellReadError RankingTable::draw_rows(const RankingRows& ranking)
{
    ColumnFittedAfterwards price_fit(*horizontalHeader(), COLUMN_PRICE, price_column_fitted_once_);
    CellReadError first_error;
    note_annotation_error(first_error, ranking.sort_error);
    cells_.set_row_count(static_cast<int>(ranking.rows.size()));
    for (int row = 0; row < rowCount(); ++row)
        draw_row(row, ranking.rows[static_cast<std::size_t>(row)], first_error, price_fit);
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

    std::vector<CellLook> looks(marks_shown_ ? COLUMN_TOTAL + 1 : COLUMN_TOTAL);
    const RankingCell cell { token, ranked, first_error };
    for (const RankingColumn& column : ranking_columns()) {
        if (column.write)
            looks[static_cast<std::size_t>(column.index)] = column.write(cell);
    }
    if (marks_shown_ && marks_store_) {
        const MarksText marks_text = token_marks_text(*marks_store_, ranked.address, token);
        looks[COLUMN_MARKS].text = marks_text.short_text;
        looks[COLUMN_MARKS].tool_tip = marks_text.tool_tip;
    }

    paint_row(marks, looks);
    show_address(row, ranked);
    if (cells_.would_change(row, COLUMN_PRICE, looks[COLUMN_PRICE]))
        price_fit.hold();
    for (const RankingColumn& column : ranking_columns()) {
        if (column.write)
            cells_.show(row, column.index, looks[static_cast<std::size_t>(column.index)]);
    }
    if (marks_shown_)
        cells_.show(row, COLUMN_MARKS, looks[COLUMN_MARKS]);
}

void RankingTable::set_marks_column_shown(bool shown)
{
    if (shown == marks_shown_)
        return;
    marks_shown_ = shown;
    setColumnCount(shown ? COLUMN_TOTAL + 1 : COLUMN_TOTAL);
    if (!shown)
        return;
    setHorizontalHeaderItem(COLUMN_MARKS, new QTableWidgetItem(QStringLiteral("标记")));
    horizontalHeader()->setSectionResizeMode(COLUMN_MARKS, QHeaderView::Fixed);
    setColumnWidth(COLUMN_MARKS, 160);
}

// The address cell is a widget, coloured through its style sheet; it follows
// the row's token, and only a changed style is set (setting one re-polishes
// the cell).
void RankingTable::show_address(int row, const RankingRow& ranked)
{
    // Has to come first, as the style below goes to the widget this call leaves in the cell.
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
    for (int column = 0; column < static_cast<int>(looks.size()); ++column) {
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
