#include "views/table_cells.h"

#include <QBrush>
#include <QFont>
#include <QTableWidget>

#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/colors.h"
#include "views/token_links.h"

namespace monitor {

QString field_text(const nlohmann::json& record, const char* key)
{
    static const nlohmann::json absent;
    const nlohmann::json& value = field_or(record, key, absent);
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(text_form(value));
}

QTableWidgetItem* link_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setForeground(QBrush(COLOR_BLUE_LINK));
    QFont font = item->font();
    font.setUnderline(true);
    item->setFont(font);
    return item;
}

void show_address_cell(QTableWidget& table, int row, int column, const QString& full_address,
    int prefix_len, StatusSink& status)
{
    if (auto* cell = qobject_cast<AddressCell*>(table.cellWidget(row, column))) {
        cell->set_address(full_address);
        return;
    }
    table.setCellWidget(row, column,
        new AddressCell(full_address, prefix_len,
            [&status](const QString& address) { copy_to_clipboard(address, status); }));
}

}  // namespace monitor
