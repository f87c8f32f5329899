#pragma once

// The board's columns, each described once: what its model's header and
// cells, its tables' widths and painting and any choice of shown columns read.

#include <array>
#include <string>

#include <QVariant>

#include "record/field_value.h"
#include "views/stage_table_model.h"

namespace monitor {

class Clock;
class TokenStore;

// What a board cell is written from: the row's record and address, the store
// (for the score it keeps) and the clock (for the age).
struct StageCell {
    const FieldValue& record;
    const std::string& address;
    const TokenStore& store;
    const Clock& clock;
};

struct StageColumn {
    StageTableModel::Column index;
    const char* title;  // UTF-8
    // Fits the column's usual contents, so the three tables show whole side
    // by side on a 1920-pixel screen.
    int width;
    bool drawn_as_bar;  // painted by StageProgressDelegate
    QVariant (*display)(const StageCell& cell);
    // The value a sort by the column compares (Qt::UserRole).
    QVariant (*sort_value)(const StageCell& cell);
};

// Every column in the board's order.
const std::array<StageColumn, StageTableModel::count>& stage_columns();

}  // namespace monitor
