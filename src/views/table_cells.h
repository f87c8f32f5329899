#pragma once

// Cell pieces that both tables draw the same way.

#include <QString>

#include <string_view>

#include "record/field_value.h"

#include "views/kept_cells.h"
#include "views/status_request.h"

class QTableWidget;

namespace monitor {

// Name, symbol and address as a view shows them: empty when absent or null,
// a text through the door of shown_text, any other value in its text form.
QString field_text(const FieldValue& record, std::string_view key);

// Any value from the stream as a view shows it: its text form through the
// door of shown_text.
QString shown_value_text(const FieldValue& value);

// The text as it came, for what is copied or opened once it has passed
// is_contract_address; never for drawing.
QString whole_field_text(const FieldValue& record, std::string_view key);

// A token name drawn as a link: link colour, the item's own font underlined.
CellLook link_look(const QString& text);

// Puts `full_address` into the address cell of `row`. A row keeps its cell for
// as long as it exists (making one per refresh costs time and grows memory);
// only the address it shows and copies follows the row's token.
void show_address_cell(QTableWidget& table, int row, int column, const QString& full_address,
    int prefix_len, const StatusRequest& status);

}  // namespace monitor
