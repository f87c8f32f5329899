#pragma once

// The ranking's columns, each described once: what the header, the widths,
// the drawing and any choice of shown columns read.

#include <array>

#include <QHeaderView>

#include "record/field_value.h"
#include "tokens/ranking_rows.h"
#include "views/cell_read_error.h"
#include "views/kept_cells.h"
#include "views/ranking_table.h"

namespace monitor {

// What a column's cell is written from: the row's record as drawn, its marks
// and the refresh's first unreadable value (in column order).
struct RankingCell {
    const FieldValue& token;
    const RankingRow& ranked;
    CellReadError& first_error;
};

struct RankingColumn {
    int index;  // its RankingTable::COLUMN_* place
    const char* title;  // UTF-8
    QHeaderView::ResizeMode resize;
    int width;  // 0: the resize mode alone decides
    // The cell's look; null for the address, a widget of its own.
    CellLook (*write)(const RankingCell& cell);
};

// Every column in the table's order.
const std::array<RankingColumn, RankingTable::COLUMN_TOTAL>& ranking_columns();

// An annotation's read error, noted as a cell's would be.
void note_annotation_error(CellReadError& first_error, const std::optional<std::string>& error);

}  // namespace monitor
