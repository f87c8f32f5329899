#pragma once

// Cell pieces that both tables draw the same way.

#include <QString>

#include <string_view>

#include "record/field_value.h"

#include "views/kept_cells.h"
#include "views/status_request.h"

class QTableWidget;

namespace monitor {

// Name, symbol and address: empty when absent or null, text as it came, any
// other value in its text form.
QString field_text(const FieldValue& record, std::string_view key);

// A token name drawn as a link: link colour, the item's own font underlined.
CellLook link_look(const QString& text);

// Puts `full_address` into the address cell of `row`. A row keeps its cell for
// as long as it exists (making one per refresh costs time and grows memory);
// only the address it shows and copies follows the row's token.
void show_address_cell(QTableWidget& table, int row, int column, const QString& full_address,
    int prefix_len, const StatusRequest& status);

}  // namespace monitor
