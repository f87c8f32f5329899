#include "views/table_cells.h"

#include <QTableWidget>

#include "tokens/shown_text.h"
#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/token_links.h"

namespace monitor {

QString field_text(const FieldValue& record, std::string_view key)
{
    const FieldValue value = field_or(record, key, FieldValue());
    if (value.is_null())
        return QString();
    return shown_value_text(value);
}

QString shown_value_text(const FieldValue& value)
{
    if (value.is_string())
        return QString::fromStdString(shown_text(value.as_text()));
    return QString::fromStdString(shown_text(text_form(value)));
}

QString whole_field_text(const FieldValue& record, std::string_view key)
{
    const FieldValue value = field_or(record, key, FieldValue());
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromUtf8(value.as_text().data(), qsizetype(value.as_text().size()));
    return QString::fromStdString(text_form(value));
}

CellLook link_look(const QString& text)
{
    CellLook look;
    look.text = text;
    look.foreground = COLOR_BLUE_LINK;
    look.underline = true;
    return look;
}

void show_address_cell(QTableWidget& table, int row, int column, const QString& full_address,
    int prefix_len, const StatusRequest& status)
{
    if (auto* cell = qobject_cast<AddressCell*>(table.cellWidget(row, column))) {
        cell->set_address(full_address);
        return;
    }
    table.setCellWidget(row, column,
        new AddressCell(full_address, prefix_len,
            [status](const QString& address) { copy_to_clipboard(address, status); }));
}

}  // namespace monitor
