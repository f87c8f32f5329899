#include "views/new_token_table.h"

#include <QHeaderView>
#include <QMenu>

#include "tokens/new_token_rows.h"
#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/column_choice.h"
#include "views/creation_time.h"
#include "views/hover_hold.h"
#include "views/row_keys.h"
#include "views/table_cells.h"
#include "views/token_links.h"
#include "views/token_row_menu.h"

namespace monitor {

namespace {

const nlohmann::json ABSENT_TEXT = nullptr;
const nlohmann::json ABSENT_CREATE_TIME = 0;
const nlohmann::json EMPTY_RECORD = nlohmann::json::object();

CellLook centered(const QString& text)
{
    CellLook look;
    look.text = text;
    look.alignment = Qt::AlignCenter;
    return look;
}

// Leaves the alignment empty, so the cell keeps the view's default.
CellLook plain(const QString& text)
{
    CellLook look;
    look.text = text;
    return look;
}

}  // namespace

NewTokenTable::NewTokenTable(QWidget* parent)
    : QTableWidget(parent)
    , status_([this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); })
    , cells_(*this)
    , hover_hold_(new HoverHold(*this))
    , column_choice_(new ColumnChoice(*this))
{
    setColumnCount(5);
    setHorizontalHeaderLabels({ QStringLiteral("名称"), QStringLiteral("符号"),
        QStringLiteral("合约地址"), QStringLiteral("创建时间"), QStringLiteral("独家") });
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(COLUMN_NAME, QHeaderView::Fixed);
    header->setSectionResizeMode(COLUMN_SYMBOL, QHeaderView::Fixed);
    header->setSectionResizeMode(COLUMN_ADDRESS, QHeaderView::Stretch);
    header->setSectionResizeMode(COLUMN_CREATED, QHeaderView::Fixed);
    header->setSectionResizeMode(COLUMN_EXCLUSIVE, QHeaderView::Fixed);
    setColumnWidth(COLUMN_NAME, 100);
    setColumnWidth(COLUMN_SYMBOL, 70);
    setColumnWidth(COLUMN_CREATED, 83);
    setColumnWidth(COLUMN_EXCLUSIVE, 50);
    connect(this, &QTableWidget::cellClicked, this, &NewTokenTable::handle_left_table_click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &NewTokenTable::show_row_menu);
    header->addAction(column_choice_->action());
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* keys = new RowKeys(
        *this,
        [this](int row) {
            return row < static_cast<int>(displayed_new_tokens_.size())
                ? displayed_new_tokens_[static_cast<std::size_t>(row)]
                : nullptr;
        },
        status_);
    connect(keys, &RowKeys::open_requested, this, &NewTokenTable::token_activated);
}

CellReadError NewTokenTable::refresh_left_table(const TokenStore::RecordList& new_tokens_list)
{
    // The records are the pool's own, merged in place: held rows show
    // their tokens' current values.
    displayed_new_tokens_ = hover_hold_->take_held()
        ? held_new_token_rows(std::move(displayed_new_tokens_), new_tokens_list)
        : new_token_rows(new_tokens_list);
    undrawn_ = !shown_;
    return undrawn_ ? CellReadError {} : draw_rows();
}

CellReadError NewTokenTable::set_shown(bool shown)
{
    shown_ = shown;
    if (!shown_ || !undrawn_)
        return {};
    undrawn_ = false;
    return draw_rows();
}

CellReadError NewTokenTable::draw_rows()
{
    cells_.set_row_count(static_cast<int>(displayed_new_tokens_.size()));
    CellReadError first_error;
    for (int row = 0; row < rowCount(); ++row) {
        const TokenRecord& record = displayed_new_tokens_[static_cast<std::size_t>(row)];
        draw_row(row, record ? FieldValue(*record) : FieldValue(EMPTY_RECORD), first_error);
    }
    return first_error;
}

void NewTokenTable::draw_row(int row, const FieldValue& record, CellReadError& first_error)
{
    cells_.show(row, COLUMN_NAME, link_look(field_text(record, NAME_KEY)));
    cells_.show(row, COLUMN_SYMBOL, plain(field_text(record, SYMBOL_KEY)));
    show_address_cell(*this, row, COLUMN_ADDRESS, whole_field_text(record, CONTRACT_ADDRESS_KEY),
        ADDRESS_PREFIX_LEN, status_);

    const auto created = read_cell_value(first_error,
        [&] { return coerce_int(field_or(record, CREATE_TIME_KEY, ABSENT_CREATE_TIME)); });
    cells_.show(row, COLUMN_CREATED, centered(created ? creation_clock_text(*created) : QString()));

    const bool exclusive = equals_one(field_or(record, EXCLUSIVE_KEY, ABSENT_TEXT));
    cells_.show(row, COLUMN_EXCLUSIVE, centered(exclusive ? QStringLiteral("✅") : QString()));
}

// The menu acts on the row as drawn, like a click on its name.
void NewTokenTable::show_row_menu(const QPoint& position)
{
    const int row = rowAt(position.y());
    if (row < 0 || static_cast<std::size_t>(row) >= displayed_new_tokens_.size())
        return;
    const TokenRecord token = displayed_new_tokens_[static_cast<std::size_t>(row)];
    if (!token)
        return;
    make_token_row_menu(
        token, status_, [this, token] { Q_EMIT token_activated(token); }, this, row_menu_more_)
        ->popup(viewport()->mapToGlobal(position));
}

void NewTokenTable::handle_left_table_click(int row, int column)
{
    if (column != COLUMN_NAME || row < 0)
        return;
    if (static_cast<std::size_t>(row) < displayed_new_tokens_.size())
        open_binance_link(displayed_new_tokens_[static_cast<std::size_t>(row)], status_);
}

}  // namespace monitor
